/*
 * Holds the SQL texts for mt_product together with the rules of the product dialog: what is
 * refused, how the price and quantity boxes are read, and which unit is stored. Both product
 * selects come from one helper, so listing and search return the same columns in the same order.
 * On a save, the box readings and the unit choice supply the numbers and unit that ProductData
 * carries into the insert or update. All functions work on their arguments alone and leave running
 * the SQL to the caller.
 */
#include "registries/ProductsSql.h"

#include "data/uFormat.h"
#include "registries/RegistryRules.h"

namespace registries {

QString ProductCategoriesSql(int m) {
    return QStringLiteral("SELECT * FROM mt_category WHERE merchant_id = ") + QString::number(m) +
           QStringLiteral(" ORDER BY id ASC;");
}

namespace {
// busca is a pointer so that "no search" (null) differs from "search for an empty text", which
// still adds its condition with the pattern "%%". The join drops products whose category is
// missing or belongs to another merchant. Each appended piece ends in a space, because the next
// one starts directly with a keyword.
QString ProdutosSqlCom(int m, const QString& categoria, const QString* busca) {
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
    // The filter compares the category's name, not its id, so categories of this merchant that
    // share a name are listed together.
    if (!categoria.isEmpty() && categoria != kAllCategories) {
        sql += QStringLiteral("AND mt_category.name LIKE ") + Quoted(categoria) + QStringLiteral(" ");
    }
    if (busca) {
        const QString pattern = Quoted(QStringLiteral("%") + *busca + QStringLiteral("%"));
        // The parentheses are needed because AND binds tighter than OR: without them a name match
        // would bypass the merchant and join conditions. The id is matched as text, so searching
        // "1" finds the ids 1, 10 and 21.
        sql += QStringLiteral("AND (mt_product.id LIKE ") + pattern + QStringLiteral(" ") +
               QStringLiteral("OR   mt_product.name LIKE ") + pattern + QStringLiteral(") ");
    }
    // The numbers are positions in the select list: 9 is active, 3 is category_id and 2 is
    // command. Inserting or moving a selected column changes the sort unless these are adapted.
    // Descending order puts "Sim" before "Não".
    return sql + QStringLiteral("ORDER BY 9 DESC, 3, 2");
}
} // namespace

QString ProductListingSql(int m, const QString& categoria) {
    return ProdutosSqlCom(m, categoria, nullptr);
}

QString ProductLookupSql(int m, const QString& categoria, const QString& busca) {
    return ProdutosSqlCom(m, categoria, &busca);
}

QString ProductDeleteSql(int id) {
    return QStringLiteral("DELETE FROM mt_product WHERE id = ") + QString::number(id);
}

QString ProductStatusSql(int id, const QString& status) {
    return QStringLiteral("UPDATE mt_product SET active = ") + Quoted(status) + QStringLiteral(" ") +
           QStringLiteral("WHERE id = ") + QString::number(id);
}

// The price and quantity go through SqlNumber rather than MoneyText or QuantityText, which produce
// the texts for the boxes. The ten values must stay in the order of the ten columns.
QString ProductInsertSql(int m, const ProductData& p) {
    return QStringLiteral(
               "INSERT INTO mt_product (id, command, name, detail, value, active, category_id, qtd, "
               "type_unit, merchant_id) VALUES (NULL, ") +
           CodeText(p.codigo) + QStringLiteral(", ") + Quoted(p.nome) + QStringLiteral(", ") +
           Quoted(p.detalhes) + QStringLiteral(", ") + SqlNumber(p.valor) + QStringLiteral(", ") +
           Quoted(p.status) + QStringLiteral(", ") + QString::number(p.categoriaId) + QStringLiteral(", ") +
           SqlNumber(p.qtd) + QStringLiteral(", ") + Quoted(p.tipo) + QStringLiteral(", ") +
           QString::number(m) + QStringLiteral(");");
}

// Every field of p is written, changed or not, so the caller must fill the whole struct: a qtd
// left at its default would set the stock to 0. Only the merchant is left as it was.
QString ProductUpdateSql(int id, const ProductData& p) {
    return QStringLiteral("UPDATE mt_product SET command = ") + CodeText(p.codigo) +
           QStringLiteral(", name = ") + Quoted(p.nome) + QStringLiteral(", detail = ") + Quoted(p.detalhes) +
           QStringLiteral(", value = ") + SqlNumber(p.valor) + QStringLiteral(", active = ") +
           Quoted(p.status) + QStringLiteral(", category_id = ") + QString::number(p.categoriaId) +
           QStringLiteral(", qtd = ") + SqlNumber(p.qtd) + QStringLiteral(", type_unit = ") + Quoted(p.tipo) +
           QStringLiteral(" WHERE id = ") + QString::number(id);
}

// The first failing check wins: an empty name with a price of 0 reports Name. Category ids start
// at 1, so 0 stands for none chosen.
ProductError validateProduct(const QString& nome, int categoriaId, double valor) {
    if (nome.isEmpty()) {
        return ProductError::Name;
    }
    if (categoriaId < 1) {
        return ProductError::Category;
    }
    if (valor == 0) {
        return ProductError::ZeroPrice;
    }
    if (valor < 0) {
        return ProductError::NegativePrice;
    }
    return ProductError::None;
}

QString failureMessage(ProductError falha) {
    // The switch has no default label, so a compiler that checks enum switches can point out a
    // value added without a message. None gives an empty string.
    switch (falha) {
    case ProductError::Name:
        return QStringLiteral("Informe o NOME do produto!");
    case ProductError::Category:
        return QStringLiteral("Informe a CATEGORIA do produto!");
    case ProductError::ZeroPrice:
        return QStringLiteral("Informe o VALOR do produto!");
    case ProductError::NegativePrice:
        return QStringLiteral("O VALOR do produto não pode ser menor que zero!");
    case ProductError::None:
        break;
    }
    return QString();
}

// An unreadable box counts as 0 and its text is replaced by the formatted zero; passed on to
// validateProduct, that 0 is refused as ZeroPrice.
BoxReading readPriceBox(const QString& box) {
    bool ok = false;
    const double v = ReadLocalNumber(box, &ok);
    return {ok ? v : 0.0, MoneyText(ok ? v : 0.0)};
}

BoxReading readQuantityBox(const QString& box) {
    bool ok = false;
    const double v = ReadLocalNumber(box, &ok);
    return {ok ? v : 0.0, QuantityText(ok ? v : 0.0)};
}

// If several flags are set, UN wins over KG and KG over LT.
QString unitTypeToStore(bool un, bool kg, bool lt, const QString& gravado) {
    if (un) {
        return QStringLiteral("UN");
    }
    if (kg) {
        return QStringLiteral("KG");
    }
    return lt ? QStringLiteral("LT") : gravado;
}

bool isKnownUnitType(const QString& tipo) {
    return tipo == QStringLiteral("UN") || tipo == QStringLiteral("KG") || tipo == QStringLiteral("LT");
}

QString quantityForDialog(const QString& tipo, double qtd) {
    return tipo == QStringLiteral("UN") ? FloatText(qtd) : QuantityText(qtd);
}

QString unitQuantityWithinDigits(const QString& box) {
    QString out;
    int digits = 0;
    for (const QChar c : box) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // The counter moves only on digits, so signs and separators are kept wherever they stand.
        // If the limit were 3, "-12.345" would become "-12.3": 1, 2 and 3 are counted and kept, 4
        // and 5 are skipped.
        if (digit && ++digits > kWeightDigits) {
            continue;
        }
        out.append(c);
    }
    return out;
}

// Only the separators go and the digits after them stay, so "1.234,5" becomes "12345".
QString quantityAsUnits(const QString& box) {
    QString text = box;
    text.remove(QLatin1Char('.'));
    text.remove(QLatin1Char(','));
    return text;
}

} // namespace registries
