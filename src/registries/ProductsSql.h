#pragma once
// SQL texts and rules of the products registry (mt_product). m is the signed-in merchant's id.

#include <QString>

namespace registries {

inline const QString kAllCategories = QStringLiteral("Todas as categorias");

// The categories the products screen opens with: all of the merchant's, in id order.
QString ProductCategoriesSql(int m);
// The product query: categoria is the filter's text ("Todas as categorias" or empty adds no
// category condition). Opening the screen, the reload after a delete and after a save.
QString ProductListingSql(int m, const QString& categoria = QString());
// FiltroBuscaProduto and the reload after a status change: the product query with the category
// condition and the search condition (the id or name contains the text; an empty text matches all).
QString ProductLookupSql(int m, const QString& categoria, const QString& busca);
QString ProductDeleteSql(int id);
QString ProductStatusSql(int id, const QString& status);

// The values of one product as the dialog hands them to the insert and update statements.
struct ProductData {
    QString codigo; // the "Código" box's text
    QString nome;
    QString detalhes;
    double valor = 0; // FValor
    QString status;   // "Sim" or "Não"
    int categoriaId = 0;
    double qtd = 0; // FQtd
    QString tipo;   // "UN", "KG" or "LT"
};
QString ProductInsertSql(int m, const ProductData& p);
QString ProductUpdateSql(int id, const ProductData& p);

// What the Salvar of the product dialog refuses, in the order it checks.
enum class ProductError { None, Name, Category, ZeroPrice, NegativePrice };
ProductError validateProduct(const QString& nome, int categoriaId, double valor);
QString failureMessage(ProductError falha);

// Reading the price and quantity boxes: the number (0 when unreadable) and the box's new text.
struct BoxReading {
    double valor = 0;
    QString texto;
};
BoxReading readPriceBox(const QString& box);
BoxReading readQuantityBox(const QString& box);

// The unit type to store: the radio button chosen ("UN", "KG" or "LT"); with none chosen (a product
// stored with another unit opens with none) the unit it was stored with, kept as it was.
QString unitTypeToStore(bool un, bool kg, bool lt, const QString& gravado);
// True for the units the radio buttons offer.
bool isKnownUnitType(const QString& tipo);
// The quantity as the dialog shows it when it opens for a stored product (a negative stock keeps
// its sign).
QString quantityForDialog(const QString& tipo, double qtd);
// The quantity box under "UN" (not re-formatted while typing) keeps at most the digits a quantity
// holds (kWeightDigits); digits past them are dropped.
QString unitQuantityWithinDigits(const QString& box);
// The quantity box's text once "UN" is chosen: every "." and "," removed.
QString quantityAsUnits(const QString& box);

} // namespace registries
