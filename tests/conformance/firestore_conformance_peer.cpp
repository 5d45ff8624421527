// Our side of the conformance check: writes a sample document through
// FirestoreRestClient, or reads one and prints its fields re-encoded as typed
// values (so the other side sees integer vs double), or "null" when missing.
//
//   firestore_conformance_peer write <base url> <document path>
//   firestore_conformance_peer read  <base url> <document path>

#include <QCoreApplication>
#include <QTimeZone>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "services/cloud/firestore_rest_client.h"
#include "support/async_test.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "uso: %s write|read <url base> <ruta>\n", argv[0]);
    return 2;
  }
  const QString mode = QString::fromUtf8(argv[1]);
  const QString path = QString::fromUtf8(argv[3]);
  FirestoreRestClient store;
  store.configure({QString::fromUtf8(argv[2]), QStringLiteral("talloracloud")});
  try {
    if (mode == QLatin1String("write")) {
      const CloudMap sample{
          {"entero", 42},
          {"grande", qint64(9007199254740993LL)},
          {"decimal", 2.5},
          {"redondo", 3.0},
          {"hora", QDateTime(QDate(2026, 8, 1), QTime(12, 30, 15, 250), Qt::UTC)},
          {"mapa", CloudMap{{"z", 1}, {"a", "b"}}},
          {"lista", CloudList{1, "dos", 3.5}},
          {"pagos_tarjeta_de_crédito", 1500.0},
          {"nulo", nullptr},
          {"activo", true},
      };
      testing_support::runTask(store.set(path, sample));
      return 0;
    }
    if (mode == QLatin1String("read")) {
      const std::optional<CloudMap> fields = testing_support::runTask(store.get(path));
      const std::string text =
          fields ? FirestoreRestClient::encodeValue(*fields)["mapValue"]["fields"].dump() : std::string("null");
      std::printf("%s\n", text.c_str());
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "peer: %s\n", error.what());
    return 1;
  }
  return 2;
}
