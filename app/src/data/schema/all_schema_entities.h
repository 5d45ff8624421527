#pragma once
// The 32 tables of schema version 74, in the order a new file creates them.

#include <QString>
#include <vector>

class TableDescriptor;

const std::vector<const TableDescriptor*>& allSchemaEntities();

// The table of that SQL name, or nullptr.
const TableDescriptor* schemaTable(const QString& sqlName);
