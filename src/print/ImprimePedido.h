#pragma once
// Prints a stored order's receipt by its id: the order and its lines are read back from the data
// server in a background query (the windows stay responsive), then the receipt goes to the preview
// or the printer as the shop's setting says. Used after "Salvar e Imprimir" and by "Reimprimir".

#include <QString>

class BackgroundQueries;
class QWidget;

// copies: 1 or 2 (0 prints nothing). Returns false when nothing was started (no copies).
bool ImprimePedidoSalvo(BackgroundQueries& queries, QWidget* caller, int orderId, int copies);
