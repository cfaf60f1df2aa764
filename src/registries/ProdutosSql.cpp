/*
 * Builds the select, insert, update and delete texts for mt_product and supplies the checks and
 * box conversions used around them. ProdutosSql and ProdutosBuscaSql are thin entries to one
 * shared query, which keeps their columns and sort alike. ProdutoDados carries the values of one
 * product into the two write statements, and LeituraCaixa pairs a number read from a box with the
 * text to show for it. Nothing is sent or remembered here.
 */
#include "registries/ProdutosSql.h"

#include "registries/RegistryRules.h"
#include "data/uFormat.h"

namespace registries {

QString ProdutosCategoriasSql(int m) {
    return QStringLiteral("SELECT * FROM mt_category WHERE merchant_id = ") + QString::number(m) +
           QStringLiteral(" ORDER BY id ASC;");
}

namespace {
// The unnamed namespace keeps this helper private to its source file, so another file in
// registries may have a function of the same name and signature without a link conflict. A null
// busca adds no search condition; a pointer to an empty text adds one that matches every name.
QString ProdutosSqlCom(int m, const QString& categoria, const QString* busca) {
    // The merchant is tested on both tables, so a row appears only when the product and its
    // category belong to m.
    QString sql =
        QStringLiteral("SELECT       mt_product.id AS id,       mt_product.command AS command,       "
                       "mt_category.id AS category_id,       mt_category.name AS category_name,       "
                       "mt_product.name AS name,       mt_product.value AS value,       "
                       "mt_product.qtd AS qtd,       mt_product.detail AS detail,       "
                       "mt_product.active AS active,       mt_product.type_unit,       "
                       "mt_product.merchant_id FROM\tmt_product, mt_category WHERE\t"
                       "mt_category.id = mt_product.category_id AND mt_category.merchant_id = ") +
        QString::number(m) + QStringLiteral(" ") + QStringLiteral("AND mt_product.merchant_id = ") +
        QString::number(m) + QStringLiteral(" ");
    // Both an empty text and the "all" entry mean no category filter; the entry's text must equal
    // kTodasCategorias exactly, or it would be searched for as a category name.
    if (!categoria.isEmpty() && categoria != kTodasCategorias) {
        sql += QStringLiteral("AND mt_category.name LIKE ") + Quoted(categoria) + QStringLiteral(" ");
    }
    if (busca) {
        const QString pattern = Quoted(QStringLiteral("%") + *busca + QStringLiteral("%"));
        // The OR pair stays in parentheses so that the category and merchant conditions apply to
        // both alternatives.
        sql += QStringLiteral("AND (mt_product.id LIKE ") + pattern + QStringLiteral(" ") +
               QStringLiteral("OR   mt_product.name LIKE ") + pattern + QStringLiteral(") ");
    }
    // Sorts by select position: active descending, then category_id, then command. Keep the
    // positions in step with the select list above.
    return sql + QStringLiteral("ORDER BY 9 DESC, 3, 2");
}
} // namespace

QString ProdutosSql(int m, const QString& categoria) {
    return ProdutosSqlCom(m, categoria, nullptr);
}

QString ProdutosBuscaSql(int m, const QString& categoria, const QString& busca) {
    return ProdutosSqlCom(m, categoria, &busca);
}

QString ProdutoDeleteSql(int id) {
    return QStringLiteral("DELETE FROM mt_product WHERE id = ") + QString::number(id);
}

QString ProdutoStatusSql(int id, const QString& status) {
    return QStringLiteral("UPDATE mt_product SET active = ") + Quoted(status) + QStringLiteral(" ") +
           QStringLiteral("WHERE id = ") + QString::number(id);
}

// The code and the numbers enter through CodeText and SqlNumber, the texts through Quoted. The
// database gives the id, since NULL is passed for it.
QString ProdutoInsertSql(int m, const ProdutoDados& p) {
    return QStringLiteral(
               "INSERT INTO mt_product (id, command, name, detail, value, active, category_id, qtd, "
               "type_unit, merchant_id) VALUES (NULL, ") +
           CodeText(p.codigo) + QStringLiteral(", ") + Quoted(p.nome) + QStringLiteral(", ") +
           Quoted(p.detalhes) + QStringLiteral(", ") + SqlNumber(p.valor) + QStringLiteral(", ") +
           Quoted(p.status) + QStringLiteral(", ") + QString::number(p.categoriaId) + QStringLiteral(", ") +
           SqlNumber(p.qtd) + QStringLiteral(", ") + Quoted(p.tipo) + QStringLiteral(", ") +
           QString::number(m) + QStringLiteral(");");
}

// Overwrites all the product's columns except id and merchant_id, so p needs the current value
// even of fields the user did not touch.
QString ProdutoUpdateSql(int id, const ProdutoDados& p) {
    return QStringLiteral("UPDATE mt_product SET command = ") + CodeText(p.codigo) +
           QStringLiteral(", name = ") + Quoted(p.nome) + QStringLiteral(", detail = ") + Quoted(p.detalhes) +
           QStringLiteral(", value = ") + SqlNumber(p.valor) + QStringLiteral(", active = ") +
           Quoted(p.status) + QStringLiteral(", category_id = ") + QString::number(p.categoriaId) +
           QStringLiteral(", qtd = ") + SqlNumber(p.qtd) + QStringLiteral(", type_unit = ") + Quoted(p.tipo) +
           QStringLiteral(" WHERE id = ") + QString::number(id);
}

// Checks run in the order name, category, price, and only the first failure is returned. Zero is
// tested apart from negative because each has its own message: 0 gives ValorZero, -5 gives
// ValorNegativo.
ProdutoFalha ValidaProduto(const QString& nome, int categoriaId, double valor) {
    if (nome.isEmpty()) {
        return ProdutoFalha::Nome;
    }
    if (categoriaId < 1) {
        return ProdutoFalha::Categoria;
    }
    if (valor == 0) {
        return ProdutoFalha::ValorZero;
    }
    if (valor < 0) {
        return ProdutoFalha::ValorNegativo;
    }
    return ProdutoFalha::Nenhuma;
}

QString MensagemFalha(ProdutoFalha falha) {
    switch (falha) {
    case ProdutoFalha::Nome:
        return QStringLiteral("Informe o NOME do produto!");
    case ProdutoFalha::Categoria:
        return QStringLiteral("Informe a CATEGORIA do produto!");
    case ProdutoFalha::ValorZero:
        return QStringLiteral("Informe o VALOR do produto!");
    case ProdutoFalha::ValorNegativo:
        return QStringLiteral("O VALOR do produto não pode ser menor que zero!");
    case ProdutoFalha::Nenhuma:
        break;
    }
    // Reached only for Nenhuma among the named values; the empty text means there is nothing to
    // report.
    return QString();
}

// The number and the text always come from the same value: when reading fails both stand for 0, so
// the box never keeps a text that differs from the number used.
LeituraCaixa LeValor(const QString& box) {
    bool ok = false;
    const double v = ReadLocalNumber(box, &ok);
    return {ok ? v : 0.0, MoneyText(ok ? v : 0.0)};
}

LeituraCaixa LeQtd(const QString& box) {
    bool ok = false;
    const double v = ReadLocalNumber(box, &ok);
    return {ok ? v : 0.0, QuantityText(ok ? v : 0.0)};
}

// Neither flag set means "LT", so this never returns an empty unit; with both set, "UN" wins.
QString TipoUnidade(bool un, bool kg) {
    if (un) {
        return QStringLiteral("UN");
    }
    return kg ? QStringLiteral("KG") : QStringLiteral("LT");
}

// Units use FloatText, while other types use QuantityText, the same format LeQtd writes back after
// reading the box.
QString QtdParaDialogo(const QString& tipo, double qtd) {
    return tipo == QStringLiteral("UN") ? FloatText(qtd) : QuantityText(qtd);
}

// Removes the separators without rounding or cutting: "2,50" becomes "250".
QString QtdParaUnidades(const QString& box) {
    QString text = box;
    text.remove(QLatin1Char('.'));
    text.remove(QLatin1Char(','));
    return text;
}

} // namespace registries
