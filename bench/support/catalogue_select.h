#pragma once
// The catalogue load's statement (ProductsDao's), for the benches that time
// the same read in raw SQLite.

namespace bench_support {

inline const char* const kCatalogueSelect =
    "SELECT \"p\".\"id\", \"p\".\"name\", \"p\".\"description\", \"p\".\"category_id\", \"p\".\"barcode\","
    " \"p\".\"price\", \"p\".\"cost\", \"p\".\"stock\", \"p\".\"tax\", \"p\".\"is_active\", \"p\".\"is_favorite\","
    " \"c\".\"name\" FROM \"products\" AS \"p\""
    " LEFT OUTER JOIN \"categories\" AS \"c\" ON \"c\".\"id\" = \"p\".\"category_id\"";

}  // namespace bench_support
