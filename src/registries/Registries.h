#pragma once
// Opening the registries from the main window's tiles: each asks its view right, loads its list
// in a background query and shows its screen modally over caller (the main window).
//   TfrmPrincipal wires them:  DefineTile(Tile::Bairros, [](TfrmPrincipal& p) { openDistricts(&p,
//   p.queries());
//   });

#include <functional>

class BackgroundQueries;
class MemTable;
class QWidget;

void openCustomers(QWidget* caller, BackgroundQueries& queries);
void openDistricts(QWidget* caller, BackgroundQueries& queries);
void openCategories(QWidget* caller, BackgroundQueries& queries);
void openProducts(QWidget* caller, BackgroundQueries& queries);
void openPayments(QWidget* caller, BackgroundQueries& queries);

// The registration of a new customer for the order desk's customer lookup ("Criar um novo
// registro"): loads the shop's districts in the background (the waiting window over janela), then
// opens the customer dialog "Novo cliente" over janela without a nested event loop. Once the
// customer is stored, aoGravado runs on the user-interface thread with his id and tables of the
// registration's own: the customers list with him current, his addresses and his phones as stored.
// "Ocorreu um erro de conexão" and no dialog when the districts cannot be read; aoGravado is not
// called when the operator leaves the dialog or the save fails (the dialog tells it).
using NewCustomerSaved = std::function<void(int clientId, const MemTable& clientes, const MemTable& enderecos,
                                            const MemTable& telefones)>;
void registerNewCustomer(BackgroundQueries& queries, QWidget* janela, NewCustomerSaved aoGravado);
