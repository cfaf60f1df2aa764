// The in-memory tables: field lists, the load of a reply (rewrite, parse, convert), the
// aside-then-swap mechanism across threads, the Brazilian display, and connection.dat.

#include "data/uTabelas.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <set>

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A reply of n product rows: id i, name "P<i>", value i + 0.5.
QString productRows(int n) {
    QString json = "[";
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            json += ",";
        // A single arg() call replaces all three %1 marks, so i = 3 gives id 3, name P3 and value
        // 3.50. The value is quoted because the load turns its point into a comma, which would
        // break a bare number.
        json += QString(R"({"id":"%1","name":"P%1","value":"%1.50"})").arg(i);
    }
    return json + "]";
}
} // namespace

// ---- field lists ------------------------------------------------------------------------------

TEST(Tabelas, HoldsSixteenTablesEachItsOwnDataSource) {
    TTabelas t;
    const auto tables = t.tables();
    ASSERT_EQ(tables.size(), 16u);
    // Collects the names so that two tables sharing one show up as a set smaller than sixteen.
    std::set<QString> names;
    for (MemTable* m : tables) {
        names.insert(m->name());
        EXPECT_EQ(t.table(m->name()), m);
        EXPECT_TRUE(m->isEmpty());
        EXPECT_EQ(m->currentRow(), -1);
    }
    EXPECT_EQ(names.size(), 16u);
    // A data source is the table itself, the same address and not a wrapper around it.
    EXPECT_EQ(t.DSmt_order(), &t.mt_order);
    EXPECT_EQ(t.DSmt_list_order_bill(), &t.mt_list_order_bill);
    EXPECT_EQ(t.table("mt_nothing"), nullptr);
}

struct CountCase {
    const char* table;
    int fields;
};

// GoogleTest finds this overload by the type of its argument and uses it when it prints a
// parameter; without it a failure would list the raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.table;
}

class FieldCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(FieldCountTest, HasItsFields) {
    TTabelas t;
    // The name must be one of the sixteen, since table() gives nullptr for an unknown one and the
    // result is used at once.
    EXPECT_EQ(t.table(GetParam().table)->fieldCount(), GetParam().fields);
}

// One row per table. Adding or removing a field in a table means changing its number here.
INSTANTIATE_TEST_SUITE_P(Tables, FieldCountTest,
                         testing::Values(CountCase{"mt_client", 8}, CountCase{"mt_client_phone", 4},
                                         CountCase{"mt_client_address", 6}, CountCase{"mt_category", 5},
                                         CountCase{"mt_product", 11}, CountCase{"mt_order", 29},
                                         CountCase{"mt_cart", 8}, CountCase{"mt_payment", 6},
                                         CountCase{"mt_district", 5}, CountCase{"mt_rpt_vendas", 4},
                                         CountCase{"mt_rpt_mais_vendidos", 6}, CountCase{"mt_operator", 32},
                                         CountCase{"mt_merchant", 8}, CountCase{"mt_bill_receive", 5},
                                         CountCase{"mt_list_order_bill", 5}, CountCase{"mt_settings", 11}),
                         [](const auto& info) { return std::string(info.param.table); });

struct FieldCase {
    const char* table;
    const char* field;
    FieldType type;
    // The length limit of a Text field; the rows of the other types have 0.
    int size;
    const char* format;
    // True expects kPhoneEditMask as the edit mask, false expects none at all, so a mask set on
    // the wrong field fails too.
    bool phoneMask;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.table << "." << c.field;
}

class FieldDefTest : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldDefTest, IsDeclared) {
    TTabelas t;
    const FieldCase& c = GetParam();
    MemTable* m = t.table(c.table);
    const int i = m->fieldIndex(c.field);
    // ASSERT, because a negative index must not go on to field().
    ASSERT_GE(i, 0) << c.table << "." << c.field;
    const FieldDef& f = m->field(i);
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.size, c.size);
    EXPECT_EQ(f.displayFormat, c.format);
    EXPECT_EQ(f.editMask, c.phoneMask ? kPhoneEditMask : QString());
}

// The same field name can differ between tables. qty_items is a Float with three decimals in
// mt_order and an Integer in mt_list_order_bill; date_created has a date-only format in
// mt_bill_receive and none in mt_order, which is why only the former hides the time when
// displayed.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldDefTest,
    testing::Values(FieldCase{"mt_client", "phone", FieldType::Text, 25, "", true},
                    FieldCase{"mt_client_phone", "phone", FieldType::Text, 25, "", true},
                    FieldCase{"mt_client_address", "major", FieldType::Text, 1, "", false},
                    FieldCase{"mt_category", "command", FieldType::Integer, 0, "", false},
                    FieldCase{"mt_product", "value", FieldType::Float, 0, "#,0.00", false},
                    FieldCase{"mt_product", "qtd", FieldType::Float, 0, "#,0.000", false},
                    FieldCase{"mt_order", "client_phone", FieldType::Text, 30, "", true},
                    FieldCase{"mt_order", "imp_telefone", FieldType::Text, 25, "", true},
                    FieldCase{"mt_order", "date_created", FieldType::DateTime, 0, "", false},
                    FieldCase{"mt_order", "last_modified", FieldType::DateTime, 0, "", false},
                    FieldCase{"mt_order", "qty_items", FieldType::Float, 0, "#,0.000", false},
                    FieldCase{"mt_order", "imp_bairro", FieldType::Text, 255, "", false},
                    FieldCase{"mt_cart", "valor_unit", FieldType::Float, 0, "#,0.00", false},
                    FieldCase{"mt_payment", "active", FieldType::Text, 10, "", false},
                    FieldCase{"mt_payment", "pix", FieldType::Text, 1, "", false},
                    FieldCase{"mt_district", "tax", FieldType::Float, 0, "#,0.00", false},
                    FieldCase{"mt_rpt_vendas", "qtd_pedidos", FieldType::Integer, 0, "", false},
                    FieldCase{"mt_rpt_mais_vendidos", "total_geral", FieldType::Float, 0, "#,0.00", false},
                    FieldCase{"mt_operator", "user", FieldType::Text, 100, "", false},
                    FieldCase{"mt_operator", "report_best_seller", FieldType::Text, 1, "", false},
                    FieldCase{"mt_operator", "bill_print", FieldType::Text, 1, "", false},
                    FieldCase{"mt_merchant", "opening_hours", FieldType::Text, 255, "", false},
                    FieldCase{"mt_bill_receive", "date_created", FieldType::DateTime, 0, "dd/mm/yyyy", false},
                    FieldCase{"mt_list_order_bill", "qty_items", FieldType::Integer, 0, "", false},
                    FieldCase{"mt_settings", "count_stock", FieldType::Text, 1, "", false},
                    FieldCase{"mt_settings", "pix_key", FieldType::Text, 255, "", false}),
    [](const auto& info) { return std::string(info.param.table) + "_" + info.param.field; });

// In a Qt input mask 9 asks for a digit and the part after the semicolon names the character shown
// for places not yet filled.
TEST(Tabelas, PhoneEditMaskAsQtInputMask) {
    EXPECT_EQ(QtInputMask(kPhoneEditMask), "(99) 99999-9999;_");
}

// ---- loading ------------------------------------------------------------------------------------

TEST(JsonToDataset, ConvertsEachValueToItsFieldType) {
    TTabelas t;
    // The adjacent raw literals join into one reply with a single row. It mixes quoted and bare
    // numbers, leaves out some fields and has one key that the table does not know, which is
    // simply ignored.
    t.JsonToDataset(t.mt_order, u(R"([{"id":"7","client_name":"José 😀","client_phone":"11987654321",)"
                                  R"("date_created":"2021-05-10 14:30:00","valor_total":"1234.50",)"
                                  R"("qty_items":"2.5","payment_id":3,"troco":4,"unknown_key":"x"}])"));
    ASSERT_EQ(t.mt_order.recordCount(), 1);
    EXPECT_EQ(t.mt_order.currentRow(), 0);
    // Compared as a QVariant, so the stored type counts as well: an integer 7, not the text "7".
    EXPECT_EQ(t.mt_order.value("id"), QVariant(7));
    EXPECT_EQ(t.mt_order.value("client_name"), QVariant(u("José 😀")));
    // The value takes two steps: the rewrite makes it 10/05/2021 14:30:00, then it is parsed in
    // day-first order.
    EXPECT_EQ(t.mt_order.asDateTime("date_created"), QDateTime(QDate(2021, 5, 10), QTime(14, 30)));
    EXPECT_DOUBLE_EQ(t.mt_order.asFloat("valor_total"), 1234.5);
    EXPECT_DOUBLE_EQ(t.mt_order.asFloat("qty_items"), 2.5);
    EXPECT_EQ(t.mt_order.asInteger("payment_id"), 3);
    EXPECT_DOUBLE_EQ(t.mt_order.asFloat("troco"), 4.0);
    // A field whose key does not appear in the row is null, not zero or an empty text.
    EXPECT_TRUE(t.mt_order.isNull("last_modified"));
    EXPECT_TRUE(t.mt_order.isNull("imp_obs"));
}

// A table load is milder than the single readers: an empty string in a number field becomes null
// here, where JsonInt and JsonFloat throw. Typed reads of a null give 0.0 or "", so only isNull()
// or an invalid value() tells an empty field from a real zero.
TEST(JsonToDataset, MissingNullAndEmptyValuesStayEmpty) {
    TTabelas t;
    t.JsonToDataset(t.mt_product,
                    R"([{"id":"1","name":null,"value":"","qtd":null},{"value":"2.00","id":""}])");
    ASSERT_EQ(t.mt_product.recordCount(), 2);
    EXPECT_TRUE(t.mt_product.isNull("name"));
    EXPECT_TRUE(t.mt_product.isNull("value"));
    EXPECT_TRUE(t.mt_product.isNull("qtd"));
    EXPECT_EQ(t.mt_product.asFloat("qtd"), 0.0);
    EXPECT_EQ(t.mt_product.asString("name"), "");
    EXPECT_FALSE(t.mt_product.value(1, "id").isValid());
    EXPECT_DOUBLE_EQ(t.mt_product.asFloat(1, "value"), 2.0);
}

// Values must be matched by key in each row and not by the position seen in the first one. The
// third row also lacks taxa and has an unknown key, which must not shift its other values.
TEST(JsonToDataset, RowsWithKeysInDifferentOrdersLoadTheSame) {
    TTabelas t;
    t.JsonToDataset(t.mt_payment, u(R"([{"id":"1","name":"Dinheiro","taxa":"0.00"},)"
                                    R"({"taxa":"2.50","name":"Cartão","id":"2"},)"
                                    R"({"name":"Pix","extra":"1","id":"3"}])"));
    ASSERT_EQ(t.mt_payment.recordCount(), 3);
    EXPECT_EQ(t.mt_payment.asString(1, "name"), u("Cartão"));
    EXPECT_DOUBLE_EQ(t.mt_payment.asFloat(1, "taxa"), 2.5);
    EXPECT_EQ(t.mt_payment.asInteger(1, "id"), 2);
    EXPECT_EQ(t.mt_payment.asString(2, "name"), "Pix");
    EXPECT_EQ(t.mt_payment.asInteger(2, "id"), 3);
}

// The rewrite runs over the whole reply before the field types are known, so free text changes
// too: 1234-56-78 is turned round like a date and 2.5 gets a comma. Stored text can therefore
// differ from what the server sent.
TEST(JsonToDataset, DateLikeTextInsideAValueIsRewrittenToo) {
    TTabelas t;
    t.JsonToDataset(t.mt_client, R"([{"id":"1","address":"Rua 1234-56-78, casa 2.5"}])");
    EXPECT_EQ(t.mt_client.asString("address"), "Rua 78/56/1234, casa 2,5");
}

// A load replaces rows and never adds to them. The current row goes back to the first, since the
// old position 40 does not exist among three rows.
TEST(JsonToDataset, AReplyOfThreeRowsReplacesFiftyAndTheFirstIsCurrent) {
    TTabelas t;
    t.JsonToDataset(t.mt_product, productRows(50));
    t.mt_product.setCurrentRow(40);
    t.JsonToDataset(t.mt_product, productRows(3));
    EXPECT_EQ(t.mt_product.recordCount(), 3);
    EXPECT_EQ(t.mt_product.currentRow(), 0);
    EXPECT_EQ(t.mt_product.asString("name"), "P1");
}

// "[]" is a real answer with no rows: the old rows go, the field list stays, and reading a value
// without a current row throws.
TEST(JsonToDataset, AnEmptyArrayLeavesTheTableOpenAndEmpty) {
    TTabelas t;
    t.JsonToDataset(t.mt_product, productRows(5));
    t.JsonToDataset(t.mt_product, "[]");
    EXPECT_EQ(t.mt_product.recordCount(), 0);
    EXPECT_EQ(t.mt_product.currentRow(), -1);
    EXPECT_EQ(t.mt_product.fieldCount(), 11);
    EXPECT_THROW(t.mt_product.value("id"), DataError);
}

// An empty reply text is no answer at all and must do nothing. Rows and current row stay, and no
// reset reaches the bound views, unlike with "[]".
TEST(JsonToDataset, AnEmptyReplyKeepsTheRows) {
    TTabelas t;
    t.JsonToDataset(t.mt_product, productRows(5));
    t.mt_product.setCurrentRow(2);
    // Created after the first load so that it counts only what the second call emits.
    QSignalSpy reset(&t.mt_product, &QAbstractItemModel::modelReset);
    t.JsonToDataset(t.mt_product, "");
    EXPECT_EQ(t.mt_product.recordCount(), 5);
    EXPECT_EQ(t.mt_product.currentRow(), 2);
    EXPECT_EQ(reset.count(), 0);
}

struct BadReplyCase {
    const char* name;
    const char* table;
    const char* reply;
};

class BadReplyTest : public testing::TestWithParam<BadReplyCase> {};

// Either the whole reply goes in or nothing does. Rows already converted before the bad value was
// met must not show, so the two old rows are still there after the throw.
TEST_P(BadReplyTest, FailsAndKeepsTheRows) {
    TTabelas t;
    MemTable& m = *t.table(GetParam().table);
    t.JsonToDataset(m, R"([{"id":"1"},{"id":"2"}])");
    EXPECT_THROW(t.JsonToDataset(m, u(GetParam().reply)), DataError);
    EXPECT_EQ(m.recordCount(), 2);
    EXPECT_EQ(m.asInteger(1, "id"), 2);
}

// Several cases fail only because of the rewrite. The bare 12.5 becomes 12,5 and breaks the JSON;
// "1.5" reaches the integer field as "1,5"; "1,234.50" turns into "1,234,50" with two commas;
// 2021-02-31 becomes 31/02/2021, a day that does not exist. 05-10-2021 does not have the
// year-first shape, is left as it is and then refused. 99999999999 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadReplyTest,
    testing::Values(BadReplyCase{"JsonObject", "mt_client", R"({"id":"1"})"},
                    BadReplyCase{"JsonScalar", "mt_client", "42"},
                    BadReplyCase{"StatusWord", "mt_client", "sql_erro"},
                    BadReplyCase{"HtmlPage", "mt_client", "<html>erro</html>"},
                    BadReplyCase{"RowNotAnObject", "mt_client", R"([{"id":"1"},["x"]])"},
                    BadReplyCase{"BareDecimalBreaksTheJson", "mt_product", R"([{"id":"1","value":12.5}])"},
                    BadReplyCase{"IntegerWithLetters", "mt_client", R"([{"id":"12a"}])"},
                    BadReplyCase{"IntegerWithDecimals", "mt_client", R"([{"id":"1.5"}])"},
                    BadReplyCase{"IntegerTooBig", "mt_client", R"([{"id":"99999999999"}])"},
                    BadReplyCase{"FloatWord", "mt_product", R"([{"id":"1","value":"abc"}])"},
                    BadReplyCase{"FloatWithThousands", "mt_product", R"([{"id":"1","value":"1,234.50"}])"},
                    BadReplyCase{"DateInAnotherOrder", "mt_order",
                                 R"([{"id":"1","date_created":"05-10-2021"}])"},
                    BadReplyCase{"DateThatDoesNotExist", "mt_order",
                                 R"([{"id":"1","date_created":"2021-02-31 10:00:00"}])"},
                    BadReplyCase{"DateAsNumber", "mt_order", R"([{"id":"1","date_created":20210510}])"},
                    BadReplyCase{"IntegerAsTrue", "mt_client", R"([{"id":true}])"}),
    [](const auto& info) { return std::string(info.param.name); });

// Views must see one reset and no row-by-row signals, however many rows arrive. currentRowChanged
// is emitted even though the current row was 0 before and is 0 again, because that number now
// means another record.
TEST(JsonToDataset, BoundViewsAreResetOnceAndSeeTheWholeLoad) {
    TTabelas t;
    t.JsonToDataset(t.mt_product, productRows(2));
    QSignalSpy reset(&t.mt_product, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&t.mt_product, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&t.mt_product, &QAbstractItemModel::dataChanged);
    QSignalSpy current(&t.mt_product, &MemTable::currentRowChanged);
    int rowsSeenAtReset = -1;
    // Runs inside the signal, as a view's own handler would, and records how many rows are there
    // at that moment. Twenty means that the new rows are in place before the views are told to
    // read again.
    QObject::connect(&t.mt_product, &QAbstractItemModel::modelReset,
                     [&] { rowsSeenAtReset = t.mt_product.rowCount(); });
    t.JsonToDataset(t.mt_product, productRows(20));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(rowsSeenAtReset, 20);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.at(0).at(0).toInt(), 0);
}

// ---- aside, then swap -------------------------------------------------------------------------

TEST(TableLoads, AWorkerPreparesAsideAndTheTableChangesOnlyAtTheSwap) {
    TTabelas t;
    t.JsonToDataset(t.mt_merchant, R"([{"id":"1","name":"Antiga"}])");
    QSignalSpy reset(&t.mt_merchant, &QAbstractItemModel::modelReset);
    // Holds the prepared rows between the two threads: the worker fills it, and this thread swaps
    // it in once the worker is done.
    TableLoads loads;
    bool workerFailed = false;
    QThread* worker = QThread::create([&] {
        // An exception must not leave the thread's function, which would end the program, so it is
        // caught and reported through the flag.
        try {
            loads.add(t.mt_merchant, u(R"([{"id":"1","name":"Nova Lanchonete"}])"));
            loads.add(t.mt_settings, R"([{"id":"1","bot_power":"s"}])");
        } catch (...) {
            workerFailed = true;
        }
    });
    worker->start();
    // Blocks until the worker has finished. From here on loads and workerFailed belong to this
    // thread alone and need no lock.
    worker->wait();
    delete worker;
    // Checked after the thread object is deleted, because a failed ASSERT returns from the test at
    // once.
    ASSERT_FALSE(workerFailed);
    // Prepared, not yet in place: a reader on this thread still sees the old rows.
    EXPECT_EQ(t.mt_merchant.asString("name"), "Antiga");
    EXPECT_TRUE(t.mt_settings.isEmpty());
    EXPECT_EQ(reset.count(), 0);

    // Called on the thread where the tables were created. Both tables change in this one call,
    // each prepared list is used up, and loads is empty afterwards.
    loads.swapIn();
    EXPECT_EQ(t.mt_merchant.asString("name"), "Nova Lanchonete");
    EXPECT_EQ(t.mt_settings.asString("bot_power"), "s");
    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(loads.isEmpty());
}

// The preparation may run anywhere, the swap may not: it resets a model that views on the owning
// thread read. The refusal is a std::logic_error, as it points to a mistake in the calling code
// and not to bad data, and the table stays untouched.
TEST(TableLoads, SwappingInFromAnotherThreadIsRefused) {
    TTabelas t;
    LoadedRows rows = PrepareRows(t.mt_client, R"([{"id":"1"}])");
    bool refused = false;
    QThread* worker = QThread::create([&] {
        try {
            t.mt_client.swapIn(std::move(rows));
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_TRUE(refused);
    EXPECT_TRUE(t.mt_client.isEmpty());
}

// Prepared rows remember their table. mt_category and mt_district both have five fields, so
// comparing the number of columns would not notice the mix-up.
TEST(TableLoads, RowsPreparedForAnotherTableAreRefused) {
    TTabelas t;
    LoadedRows rows = PrepareRows(t.mt_category, R"([{"id":"1"}])");
    EXPECT_THROW(t.mt_district.swapIn(std::move(rows)), std::logic_error);
}

// ---- the rows as grids and code see them ------------------------------------------------------

TEST(MemTable, ShowsValuesTheBrazilianWayWhateverTheProcessLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TTabelas t;
    t.JsonToDataset(t.mt_order, R"([{"id":"1234","valor_total":"1234.5","qty_items":"1.5",)"
                                R"("date_created":"2021-05-10 14:30:00","client_phone":"11987654321",)"
                                R"("imp_telefone":"S/T","last_modified":"2021-05-10 00:00:00"}])");
    t.JsonToDataset(t.mt_bill_receive, R"([{"bill_id":"1","date_created":"2021-05-10 14:30:00"}])");
    QLocale::setDefault(saved);

    // Asks for the text as a grid does, through the model index and DisplayRole, not through
    // displayText().
    auto shown = [](MemTable& m, const char* field) {
        return m.data(m.index(0, m.fieldIndex(field)), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(shown(t.mt_order, "id"), "1234");
    EXPECT_EQ(shown(t.mt_order, "valor_total"), u("1.234,50"));
    EXPECT_EQ(shown(t.mt_order, "qty_items"), "1,500");
    EXPECT_EQ(shown(t.mt_order, "date_created"), "10/05/2021 14:30:00");
    // Midnight is dropped from the display as in DateTimeText, so a stored time of 00:00:00 shows
    // as a bare date.
    EXPECT_EQ(shown(t.mt_order, "last_modified"), "10/05/2021");
    EXPECT_EQ(shown(t.mt_order, "client_phone"), "(11) 98765-4321");
    // A phone field without digits is shown as stored; putting the mask over "S/T" would only give
    // blanks.
    EXPECT_EQ(shown(t.mt_order, "imp_telefone"), "S/T");
    EXPECT_EQ(shown(t.mt_order, "troco"), "");
    EXPECT_EQ(shown(t.mt_bill_receive, "date_created"), "10/05/2021");
    EXPECT_EQ(t.mt_order.displayText(0, "valor_total"), u("1.234,50"));

    // EditRole and reads by code give the raw values.
    const QModelIndex total = t.mt_order.index(0, t.mt_order.fieldIndex("valor_total"));
    EXPECT_EQ(t.mt_order.data(total, Qt::EditRole), QVariant(1234.5));
    // Reading as text gives the shortest form with a comma, no thousands point and no padded
    // decimals. It is neither the display text 1.234,50 nor the raw number.
    EXPECT_EQ(t.mt_order.asString("valor_total"), "1234,5");
    EXPECT_EQ(t.mt_order.asString("client_phone"), "11987654321");
    EXPECT_EQ(t.mt_order.asString("date_created"), "10/05/2021 14:30:00");
    EXPECT_EQ(t.mt_order.headerData(0, Qt::Horizontal).toString(), "id");
}

// The mask fills from the left whatever the length of the phone. Ten digits give 11, then 33334,
// then 444 and one "_" for the missing last place, so a landline shows its hyphen one digit late.
TEST(MemTable, PhoneShortOfElevenDigitsShowsBlanks) {
    TTabelas t;
    t.JsonToDataset(t.mt_client_phone, R"([{"id":"1","phone":"1133334444"}])");
    EXPECT_EQ(t.mt_client_phone.displayText(0, "phone"), "(11) 33334-444_");
}

TEST(MemTable, MovesTheCurrentRowAndLocates) {
    TTabelas t;
    t.JsonToDataset(t.mt_product, productRows(5));
    EXPECT_TRUE(t.mt_product.locate("id", 4));
    EXPECT_EQ(t.mt_product.currentRow(), 3);
    EXPECT_TRUE(t.mt_product.locate("name", "P2"));
    EXPECT_EQ(t.mt_product.currentRow(), 1);
    // The text is converted to the field's type before comparing: "5,50" becomes 5.5 and matches
    // the fifth row, although the stored number has no such spelling.
    EXPECT_TRUE(t.mt_product.locate("value", "5,50"));
    EXPECT_EQ(t.mt_product.currentRow(), 4);
    EXPECT_FALSE(t.mt_product.locate("id", 99));
    // A value that cannot be converted to the field's type counts as not found and does not throw,
    // and the current row stays where it was. An unknown field name, in contrast, is an error and
    // throws, as the last check shows.
    EXPECT_FALSE(t.mt_product.locate("id", "abc"));
    EXPECT_EQ(t.mt_product.currentRow(), 4);
    EXPECT_FALSE(t.mt_product.next());
    EXPECT_TRUE(t.mt_product.prior());
    EXPECT_TRUE(t.mt_product.first());
    // At either end prior() and next() return false, so they can end a loop over the rows.
    EXPECT_FALSE(t.mt_product.prior());
    EXPECT_TRUE(t.mt_product.last());
    EXPECT_EQ(t.mt_product.currentRow(), 4);
    // Five rows have the indexes 0 to 4, so 5 is refused.
    EXPECT_FALSE(t.mt_product.setCurrentRow(5));
    EXPECT_THROW(t.mt_product.locate("nope", 1), DataError);
}

TEST(MemTable, EditsConvertToTheFieldType) {
    TTabelas t;
    MemTable& cart = t.mt_cart;
    // Returns the new row's index and makes it current, which is why the setValue calls below need
    // no row number.
    EXPECT_EQ(cart.appendRow(), 0);
    cart.setValue("qtd", "2,5");
    cart.setValue("valor_unit", 4.0);
    cart.setValue("product_id", "12");
    cart.setValue("date_created", "10/05/2021 08:00:00");
    cart.setValue("descricao_produto", u("Açaí"));
    EXPECT_DOUBLE_EQ(cart.asFloat("qtd"), 2.5);
    EXPECT_DOUBLE_EQ(cart.asFloat("valor_unit"), 4.0);
    EXPECT_EQ(cart.asInteger("product_id"), 12);
    EXPECT_EQ(cart.asDateTime("date_created"), QDateTime(QDate(2021, 5, 10), QTime(8, 0)));
    // Edits follow the Brazilian rules of ParseBrFloat, so a decimal point is refused in text,
    // while a double such as 4.0 is taken directly.
    EXPECT_THROW(cart.setValue("qtd", "2.5"), DataError);
    // An integer field refuses a fraction and does not round it.
    EXPECT_THROW(cart.setValue("product_id", 1.5), DataError);
    EXPECT_THROW(cart.setValue("nope", 1), DataError);
    // An invalid QVariant is the way to empty a field again.
    cart.setValue("qtd", QVariant());
    EXPECT_TRUE(cart.isNull("qtd"));

    const QModelIndex qtd = cart.index(0, cart.fieldIndex("qtd"));
    EXPECT_TRUE(cart.setData(qtd, "3,25"));
    EXPECT_DOUBLE_EQ(cart.asFloat("qtd"), 3.25);
    // setData is the entry used by grid editors and reports a bad value by returning false, where
    // setValue throws.
    EXPECT_FALSE(cart.setData(qtd, "x"));

    EXPECT_EQ(cart.appendRow(), 1);
    EXPECT_EQ(cart.currentRow(), 1);
    // Deleting the last row while it is current moves the current row to the one before; after
    // clear() it is -1.
    cart.deleteRow(1);
    EXPECT_EQ(cart.recordCount(), 1);
    EXPECT_EQ(cart.currentRow(), 0);
    cart.clear();
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(cart.currentRow(), -1);
}

// Any text field can be read as an integer as long as its content is a whole number; "s" throws
// and does not become 0.
TEST(MemTable, TypedReadsOfTextFields) {
    TTabelas t;
    t.JsonToDataset(t.mt_settings, R"([{"id":"1","version":"42","bot_power":"s"}])");
    EXPECT_EQ(t.mt_settings.asInteger("version"), 42);
    EXPECT_THROW(t.mt_settings.asInteger("bot_power"), DataError);
    EXPECT_THROW(t.mt_settings.value(1, "id"), DataError);
}

// ---- connection.dat -----------------------------------------------------------------------------

struct ConnectionCase {
    const char* name;
    // The exact bytes of the file, line ends included, since these are what the cases differ in.
    QByteArray content;
    QString url;
};

class ConnectionFileTest : public testing::TestWithParam<ConnectionCase> {};

// Reads each file twice, once through the free function and once through TTabelas, which must hand
// back the same address from FURLServidor().
TEST_P(ConnectionFileTest, FirstLineVerbatim) {
    QTemporaryDir dir;
    QFile f(dir.filePath("connection.dat"));
    // Opened without the Text flag, so that no platform turns a line feed into a pair and changes
    // the case.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().content);
    // Writes out what is still buffered; without it the reader could find an empty file.
    f.close();
    EXPECT_EQ(ReadConnectionUrl(dir.path()), GetParam().url);
    TTabelas t;
    t.LeConexao(dir.path());
    EXPECT_EQ(t.FURLServidor(), GetParam().url);
}

// Only a line feed ends the line, and a carriage return right before it goes with it. A lone
// carriage return stays inside the text, and so do blanks at both ends, so a stray blank in the
// file becomes part of the address.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionFileTest,
    testing::Values(ConnectionCase{"LineFeed", "http://srv:8080/sql\n", "http://srv:8080/sql"},
                    ConnectionCase{"CarriageReturnLineFeed", "http://srv/sql\r\n", "http://srv/sql"},
                    ConnectionCase{"TrailingBlankStays", "http://srv/sql \n", "http://srv/sql "},
                    ConnectionCase{"LeadingBlankStays", " http://srv/sql", " http://srv/sql"},
                    ConnectionCase{"OnlyTheFirstOfSeveralLines", "http://a/sql\r\nhttp://b/sql\n",
                                   "http://a/sql"},
                    ConnectionCase{"NoLineBreak", "https://srv/sql?key=1", "https://srv/sql?key=1"},
                    ConnectionCase{"LoneCarriageReturnIsNoLineBreak", "http://a\rb\n", "http://a\rb"},
                    ConnectionCase{"EmptyFile", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is an error, while an empty one gives an empty address. After the failed
// LeConexao the stored address is still empty.
TEST(ConnectionFile, MissingFileFails) {
    QTemporaryDir dir;
    EXPECT_THROW(ReadConnectionUrl(dir.path()), std::runtime_error);
    TTabelas t;
    EXPECT_THROW(t.LeConexao(dir.path()), std::runtime_error);
    EXPECT_EQ(t.FURLServidor(), "");
}

// The Qt application object is created before any test and outlives them all, since it stays on
// this stack until RUN_ALL_TESTS returns. InitGoogleTest takes its own flags out of argv, and the
// returned value is nonzero when a test fails, which is what a build script sees.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
