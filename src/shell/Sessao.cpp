/*
 * Copies what the session needs out of the operators table, addressing rows by number and fields
 * by name.
 */
#include "shell/Sessao.h"

#include "data/MemTable.h"
#include "shell/uPermissaoAcesso.h"

OperadorSessao OperadorDe(const MemTable& operators, int operatorId) {
    OperadorSessao op;
    const int idCol = operators.fieldIndex(QStringLiteral("id"));
    // Without an id column no row can match, so the empty operator is returned.
    if (idCol < 0)
        return op;
    for (int row = 0; row < operators.recordCount(); ++row) {
        if (operators.asInteger(row, QStringLiteral("id")) != operatorId)
            continue;
        op.id = operatorId;
        // A right is known by its column's shape, Text of size 1, not by a list of names, so a new
        // column of that kind lands in direitos without a change here.
        for (const FieldDef& f : operators.fields()) {
            const QString value = operators.asString(row, f.name);
            if (f.name == QLatin1String("name"))
                op.name = value;
            else if (f.name == QLatin1String("level"))
                op.level = value;
            else if (f.type == FieldType::Text && f.size == 1)
                op.direitos.insert(f.name, value);
        }
        // If an id occurs twice, the first row wins.
        break;
    }
    return op;
}

QStringList SenhasAdministradores(const MemTable& operators) {
    QStringList hashes;
    for (int row = 0; row < operators.recordCount(); ++row)
        if (operators.asString(row, QStringLiteral("level")) == kNivelAdministrador)
            hashes << operators.asString(row, QStringLiteral("password"));
    return hashes;
}
