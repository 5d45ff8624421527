/*
 * Holds the table of documents docgen can render, sorted by name. Constructing a registration adds
 * its entry to the one shared registry, which main later lists or searches. Synchronous builders
 * are wrapped as coroutines, so callers deal with a single builder type.
 */
#include "docgen_registry.h"

#include <algorithm>

DocgenRegistry& DocgenRegistry::instance() {
  // Created on first use, so registrations in other files may run in any static initialization
  // order.
  static DocgenRegistry registry;
  return registry;
}

void DocgenRegistry::add(DocgenEntry entry) {
  entries_.push_back(std::move(entry));
  std::sort(entries_.begin(), entries_.end(),
            [](const DocgenEntry& a, const DocgenEntry& b) { return a.name < b.name; });
}

const DocgenEntry* DocgenRegistry::find(const QString& name) const {
  for (const DocgenEntry& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

DocgenRegistration::DocgenRegistration(const char* name, const char* description, DocgenBuilder build) {
  DocgenRegistry::instance().add({QString::fromUtf8(name), QString::fromUtf8(description), std::move(build)});
}

namespace {
// Parameters are taken by value so that the coroutine frame owns them.
QCoro::Task<doc::Document> runSync(DocgenSyncBuilder build, DocgenRequest request) { co_return build(request); }
}  // namespace

DocgenRegistration::DocgenRegistration(const char* name, const char* description, DocgenSyncBuilder build)
    : DocgenRegistration(name, description,
                         [build](DocgenRequest request) { return runSync(build, std::move(request)); }) {}
