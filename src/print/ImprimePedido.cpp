/*
 * Prints a stored order in two steps. The work step reads the order, then its lines, into a shared
 * OrderReceipt; the rows step turns that into a printout and sends it out. A failed or empty order
 * reply skips the lines query.
 */
#include "print/ImprimePedido.h"

#include "print/Output.h"
#include "print/Receipt.h"
#include "shell/BackgroundQuery.h"
#include "shell/Sessao.h"

#include <QPointer>

#include <memory>

bool ImprimePedidoSalvo(BackgroundQueries& queries, QWidget* caller, int orderId, int copies) {
    if (copies <= 0)
        return false;
    // Shared by both steps, which can run after this function has returned.
    auto pedido = std::make_shared<OrderReceipt>();
    // Becomes null if the window is destroyed while the query runs, so the dialogs then open
    // without a parent.
    const QPointer<QWidget> janela(caller);
    return queries.query(caller)
        .work([pedido, orderId](QueryWorker& w) {
            const SqlReply reply = w.InjectSQL(OrderReceiptSql(w.merchantId(), orderId));
            if (reply.isNone()) // an order that is not stored (any more) cannot be printed
                return SqlReply::Error(QStringLiteral("Pedido %1 não encontrado.").arg(orderId));
            if (reply.hasRows())
                *pedido = readOrderReceipt(reply, w.InjectSQL(ReceiptLinesSql(orderId)));
            return reply;
        })
        .onRows([&queries, pedido, copies, janela](const SqlReply&) {
            sendPrintout(receiptPrintout(*pedido), copies, queries.sessao().ajustes.previewPrints,
                         QStringLiteral("Pedido %1").arg(pedido->pedido), janela);
        })
        .start();
}
