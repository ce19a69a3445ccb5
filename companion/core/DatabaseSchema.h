#pragma once
// The companion's tables: their columns in creation order, the creation scripts (generator, table,
// primary key, insert and update triggers), and the table check that creates what is missing and brings an
// older database up to date at every connect.
#include <functional>
#include <string>
#include <vector>

#include "companion/core/db/FbConnection.h"

namespace lodemere {

struct TableDefinition {
    std::string name;                     // as written in statements; the engine keeps it upper-cased
    std::vector<std::string> columns;     // "NAME TYPE", after ID INTEGER NOT NULL
    std::vector<std::string> afterCreate; // statements run right after the table was created (its indexes)
};

// Every table in the order the check creates them.
const std::vector<TableDefinition>& SchemaTables();

// The script that creates one table with its generator, primary key and triggers.
std::string CreationScript(const TableDefinition& table);
// The script that (re)creates the insert and update triggers of a table.
std::string TriggerScript(const std::string& table);

struct ColumnInfo {
    std::string name;      // upper case
    std::string typeName;  // the engine's type name: VARYING, LONG, INT64, FLOAT, BLOB, ...
    int length = 0;        // bytes
    int scale = 0;
    int subType = 0;
};

// Lookups on the system tables; names are compared in upper case; false or empty on error.
bool TableExists(db::FbConnection& connection, const std::string& table);
std::vector<ColumnInfo> TableColumns(db::FbConnection& connection, const std::string& table);
bool ColumnExists(db::FbConnection& connection, const std::string& table, const std::string& column);
bool TriggerExists(db::FbConnection& connection, const std::string& table, const std::string& trigger);

// Drops and creates the insert and update triggers of a table; false when creating them failed.
bool RecreateTriggers(db::FbConnection& connection, const std::string& table);
// Drops a table with its triggers and generator, each step on its own, errors ignored.
void DropTableObjects(db::FbConnection& connection, const std::string& table);
// "DELETE FROM table"; false on error.
bool DeleteAllRows(db::FbConnection& connection, const std::string& table);

struct TableCheckHooks {
    std::function<void(const std::string&)> caption;  // progress captions for the window
    std::function<void(const std::string&)> log;      // failures the check ignored
    std::string dropToonsMarker;                      // a file whose presence asks to rebuild TOONS
};

// Creates missing tables and upgrades older ones; every statement on its own and every failure ignored, so
// running it again changes nothing. With quickExit a database that is already current is left at once.
void CheckTables(db::FbConnection& connection, bool quickExit, const TableCheckHooks& hooks = {});

// True when the newest upgrade of the check is in place.
bool SchemaIsCurrent(db::FbConnection& connection);

} // namespace lodemere
