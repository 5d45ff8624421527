/*
 * Leaves its registrar untouched; the cast silences the unused-parameter warning.
 */
#include "sqlite/sqlite_plugin.h"

void RegisterSqlitePlugin(engine::PluginRegistrar* registrar) { (void)registrar; }
