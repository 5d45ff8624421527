// Sales mirrored through the real checkout and void on a temp database,
// against the fake document store: what lands in the cloud, and that a sale
// is counted once whatever fails or overlaps.

#include <gtest/gtest.h>

#include "sync/sync_fixture.h"

using fake_cloud::Fault;
using nlohmann::ordered_json;
using sync_test::kBusiness;
using sync_test::SyncTest;
using testing_support::runTask;


// A unit costs 1000, so two give 2000. The mirror runs on after the sale is made, which is why the
// synced flag is waited for. The closing count should then go from 1 to 0 and stay there through
// the pass and a repeated reversal.
TEST_F(SyncTest, ASaleItsVoidAndAPassCountItOnce) {
  const qint64 id = sell(2, cash_, QStringLiteral("Efectivo"));
  ASSERT_TRUE(waitFor([&] { return synced(id); }));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"1"})"));
  EXPECT_EQ(closingField("totalVenta"), ordered_json::parse(R"({"doubleValue":2000.0})"));
  EXPECT_EQ(closingField("pagos_efectivo"), ordered_json::parse(R"({"doubleValue":2000.0})"));
  EXPECT_EQ(closingField("idCierre")["stringValue"], std::to_string(closure_));
  const ordered_json sale = *store->fields(saleDoc(id));
  EXPECT_EQ(sale["id"], ordered_json::parse(QStringLiteral(R"({"integerValue":"%1"})").arg(id).toStdString()));
  EXPECT_EQ(sale["cajero"]["stringValue"], "admin");
  EXPECT_TRUE(sale["hora_timestamp"].contains("timestampValue"));
  EXPECT_EQ(sale["productos"]["arrayValue"]["values"][0]["mapValue"]["fields"]["prod"]["stringValue"], "Pan");
  EXPECT_TRUE(logText().contains(CloudSyncService::kSaleUploaded + QString::number(id)));

  runTask(ref().read(invoiceProvider).voidInvoiceWithReversal(id, 1));
  ASSERT_TRUE(
      waitFor([&] { return store->field(saleDoc(id), "anulada") == ordered_json::parse(R"({"booleanValue":true})"); }));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"0"})"));
  EXPECT_EQ(closingField("totalVenta"), ordered_json::parse(R"({"doubleValue":0.0})"));

  pass();
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"0"})"))
      << "nothing counted again";
  // A second reversal of the same sale finds it voided and leaves it.
  runTask(sales().syncVoidInvoice(QString::fromLatin1(kBusiness), QString::number(closure_), id, {}, 2000.0));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"0"})"));
}

TEST_F(SyncTest, ALostAnswerLeavesTheSaleToThePassWhichCountsItOnce) {
  // The server applies one commit and drops its answer. The client sees a failure and leaves the
  // sale unsynced although the cloud has counted it; times(1) lets the later pass through.
  server.setFault(store->basePath() + ":commit", Fault::applyThenDrop().times(1));
  const qint64 id = sell(1, card_, QStringLiteral("Tarjeta de crédito"));
  ASSERT_TRUE(waitFor([&] { return logText().contains(CloudSyncService::kSaleSyncFailed); }));
  EXPECT_FALSE(synced(id));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"1"})")) << "it landed";

  pass();
  EXPECT_TRUE(synced(id));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"1"})"));
  // The field name is the payment method in lower case with underscores for spaces: "Tarjeta de
  // crédito" gives pagos_tarjeta_de_crédito, accent kept.
  EXPECT_EQ(closingField("pagos_tarjeta_de_crédito"), ordered_json::parse(R"({"doubleValue":1000.0})"));
  // The accented method's field goes quoted in masks and transforms only.
  bool quoted = false;
  for (const auto& request : server.requestsTo(store->basePath() + ":commit")) {
    for (const auto& write : (*request.json)["writes"]) {
      // Not each write has transforms; the empty default lets those without them be passed over.
      for (const auto& t : write.value("updateTransforms", ordered_json::array())) {
        if (t["fieldPath"] == "`pagos_tarjeta_de_crédito`") quoted = true;
      }
    }
  }
  EXPECT_TRUE(quoted);
}

TEST_F(SyncTest, LandedThenVoidedBeforeThePassIsReversedBeforeItIsMarked) {
  server.setFault(store->basePath() + ":commit", Fault::applyThenDrop().times(1));
  const qint64 id = sell(3, cash_, QStringLiteral("Efectivo"));
  ASSERT_TRUE(waitFor([&] { return logText().contains(CloudSyncService::kSaleSyncFailed); }));
  // Voiding an unsynced sale leaves the cloud at 1. The pass must reverse it before setting
  // is_synced: a marked sale is no longer pending, so a pass that broke off in between would leave
  // the count at 1.
  runTask(ref().read(invoiceProvider).voidInvoiceWithReversal(id, 1));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"1"})"))
      << "unsynced: not reversed yet";

  pass();
  EXPECT_TRUE(synced(id));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"0"})"));
  EXPECT_EQ(closingField("totalVenta"), ordered_json::parse(R"({"doubleValue":0.0})"));
}

TEST_F(SyncTest, EachContainerHoldsItsOwnCloudIdentity) {
  // This container's clients are the fixture's, signed up; another's start
  // empty and sign up on their own without touching these.
  ProviderContainer other;
  // The client is a handle onto state shared with its provider: configuring this copy configures
  // what the other container's session uses, and the sign-up made through that session shows in
  // otherAuth.uid().
  RestAuthSession otherAuth = other.ref().read(cloudClientsProvider).auth;
  EXPECT_FALSE(otherAuth.isConfigured());
  EXPECT_FALSE(otherAuth.hasIdentity());
  otherAuth.configure({server.baseUrl(), server.baseUrl(), QStringLiteral("clave-web-123"),
                       dir.filePath(QStringLiteral("otra_sesion.json")), &network, &clock});
  EXPECT_TRUE(runTask(other.ref().read(cloudSessionProvider).clients().auth.signUp()));
  ASSERT_TRUE(otherAuth.uid() && session.uid());
  EXPECT_NE(*otherAuth.uid(), *session.uid());
  EXPECT_EQ(ref().read(cloudSessionProvider).clients().auth.uid(), session.uid());
  EXPECT_EQ(identity->signUpCount(), 2);
}

TEST_F(SyncTest, EachContainerWritesThroughItsOwnDocumentStore) {
  // Another container's store is unconfigured and stays so while this one's
  // writes; pointing it at another project leaves this one where it was.
  signedUp();
  ProviderContainer other;
  FirestoreRestClient otherStore = other.ref().read(cloudClientsProvider).store;
  EXPECT_FALSE(otherStore.isConfigured());
  // An unconfigured store throws on a write and does not fall back to the configured one, which
  // the missing document then confirms.
  EXPECT_ANY_THROW(runTask(otherStore.set(QStringLiteral("negocios/otro"), CloudMap{{"a", 1}})));
  EXPECT_FALSE(store->contains(QStringLiteral("negocios/otro")));
  runTask(ref().read(cloudSessionProvider).claimBusiness(QStringLiteral("negocio9"), *session.uid()));
  EXPECT_TRUE(store->contains(QStringLiteral("negocios/negocio9")));

  // The project is the one setting that differs; server, network, clock and session are this
  // container's. The two document names then show that each store keeps its own project id.
  otherStore.configure({server.baseUrl(), QStringLiteral("otro-proyecto"), &network, &clock, session});
  EXPECT_EQ(other.ref().read(cloudSessionProvider).clients().store.documentName(QStringLiteral("n/x")),
            QStringLiteral("projects/otro-proyecto/databases/(default)/documents/n/x"));
  EXPECT_EQ(ref().read(cloudSessionProvider).clients().store.documentName(QStringLiteral("n/x")),
            QStringLiteral("projects/talloracloud/databases/(default)/documents/n/x"));
}

TEST_F(SyncTest, WithoutIdentityTheSaleWaitsAndAPassSignsUpAndSendsIt) {
  // Dropping the session and configuring it again leaves no identity, so the live mirror gives up
  // and logs it. The pass signs up first and then sends the sale, which had not reached the cloud
  // and so counts as 1.
  session.reset();
  configureSession();  // an offline start: nothing held
  const qint64 id = sell(1, cash_, QStringLiteral("Efectivo"));
  ASSERT_TRUE(waitFor([&] { return logText().contains(QStringLiteral("Sin sesión de Firebase Auth.")); }));
  EXPECT_FALSE(synced(id));
  EXPECT_FALSE(store->contains(saleDoc(id)));

  pass();
  EXPECT_TRUE(session.hasIdentity());
  EXPECT_TRUE(synced(id));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"1"})"));
  EXPECT_EQ(store->field("negocios/negocio1", "envioPendiente.cantidad"),
            ordered_json::parse(R"({"integerValue":"0"})"))
      << "1 before the batch, 0 once nothing is left";
}

TEST_F(SyncTest, ADocumentCreatedBetweenTheExistenceTestAndTheCommitIsCountedOnce) {
  // Sold with the live mirror off, so only the pass sends it.
  port().settings->cloudSyncEnabled = false;
  const qint64 id = sell(1, cash_, QStringLiteral("Efectivo"));
  port().settings->cloudSyncEnabled = true;
  ASSERT_FALSE(synced(id));
  // The live mirror lands "meanwhile": right before the pass's first commit.
  bool once = false;
  // The pending count is committed first and let by, as it does not mention historial_ventas. once
  // is set before syncSale runs, because that call's own commit comes through this hook too and
  // would start another. The pass's batch was built while the sale document was absent, yet it
  // must not add a second count.
  store->beforeCommit = [&](const ordered_json& body) {
    if (once || body.dump().find("historial_ventas") == std::string::npos) return;
    once = true;
    runTask(sales().syncSale(QString::fromLatin1(kBusiness), QStringLiteral("admin"), QString::number(closure_), 9, id,
                             {}, 1000.0, {}));
  };
  pass();
  EXPECT_TRUE(synced(id));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"1"})"));
}

TEST_F(SyncTest, BatchGroupsByClosingAndAnAllExistingBatchSendsNoClosingWrite) {
  // Two characters are refused and three accepted, and an accepted id still needs the switch on.
  EXPECT_EQ(CloudSyncService::enabledBusinessId(QStringLiteral("ab"), true), std::nullopt);
  EXPECT_EQ(CloudSyncService::enabledBusinessId(QStringLiteral("abc"), false), std::nullopt);
  EXPECT_EQ(CloudSyncService::enabledBusinessId(QStringLiteral("abc"), true), QStringLiteral("abc"));

  auto pending = [](qint64 id, const char* closure) {
    PendingCloudSale sale;
    sale.invoiceId = id;
    sale.closureId = QString::fromLatin1(closure);
    sale.total = 100.0;
    sale.date = QDateTime(QDate(2026, 8, 2), QTime(14, 5));
    sale.payments = {
        QVariantMap{{QStringLiteral("method"), QStringLiteral("Efectivo")}, {QStringLiteral("amount"), 100.0}}};
    return sale;
  };
  server.clearLog();
  // Closings "0" and "" both fall into ventas_sin_cierre, so 7 and 9 share the first commit
  // although 8 stands between them. The returned ids follow the commits: 7, 9, then 8.
  const QList<qint64> done = runTask(
      sales().syncSalesBatch(QString::fromLatin1(kBusiness), {pending(7, "0"), pending(8, "4"), pending(9, "")}));
  EXPECT_EQ(done, (QList<qint64>{7, 9, 8}));
  const auto commits = server.requestsTo(store->basePath() + ":commit");
  ASSERT_EQ(commits.size(), 2u) << "one per closing, in order of first appearance";
  // In a commit that counts new sales the closing document is the first write, ahead of the sales.
  EXPECT_TRUE(QString::fromStdString((*commits[0].json)["writes"][0]["update"]["name"]).endsWith("ventas_sin_cierre"));
  EXPECT_TRUE(QString::fromStdString((*commits[1].json)["writes"][0]["update"]["name"]).endsWith("cierre_4"));
  const QString noClosing = QStringLiteral("negocios/negocio1/ventas_por_cierre/ventas_sin_cierre");
  EXPECT_EQ(store->field(noClosing, "cantidadFacturas"), ordered_json::parse(R"({"integerValue":"2"})"));
  // The hour of 14:05 is stored as 14. No cashier was given, so the sale takes "Caja".
  EXPECT_EQ(store->field(noClosing + "/historial_ventas/7", "hora_simple"),
            ordered_json::parse(R"({"integerValue":"14"})"));
  EXPECT_EQ(store->field(noClosing + "/historial_ventas/7", "cajero")["stringValue"], "Caja");

  server.clearLog();
  // Both documents exist by now, with 9 first sent under the empty closing and resent under "0".
  // With nothing new to count the closing write is left out and its 2 stands.
  runTask(sales().syncSalesBatch(QString::fromLatin1(kBusiness), {pending(7, "0"), pending(9, "0")}));
  const auto again = server.requestsTo(store->basePath() + ":commit");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ((*again[0].json)["writes"].size(), 2u) << "the sale documents only";
  EXPECT_EQ(store->field(noClosing, "cantidadFacturas"), ordered_json::parse(R"({"integerValue":"2"})"));
}

TEST_F(SyncTest, AReversalThatFailsIsQueuedAndThePassResendsItOnce) {
  struct Case {
    const char* name;
    Fault fault;
    bool applied;  // the failed commit landed all the same
  };
  const std::vector<Case> cases = {
      {"network down", Fault::drop(), false},
      {"applied, answer lost", Fault::applyThenDrop(), true},
  };
  int failures = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 id = sell(1, cash_, QStringLiteral("Efectivo"));
    ASSERT_TRUE(waitFor([&] { return synced(id); }));
    // Both cases sell into the same register, so the checks are relative to the count right after
    // the sale. After the sale, the failed reversal and the pass, the first case reads 1, 1, 0 and
    // the second 1, 0, 0.
    const int before = std::stoi(closingField("cantidadFacturas")["integerValue"].get<std::string>());
    const QString key = QString::number(id);
    server.setFault(store->basePath() + ":commit", Fault(c.fault).times(1));
    runTask(ref().read(invoiceProvider).voidInvoiceWithReversal(id, 1));
    ++failures;
    // The log keeps growing from case to case, so the message is counted; searching for it would
    // succeed at once in the second case.
    ASSERT_TRUE(waitFor([&] { return logText().count(CloudSyncService::kVoidFailed) == failures; }));
    EXPECT_EQ(std::stoi(closingField("cantidadFacturas")["integerValue"].get<std::string>()),
              c.applied ? before - 1 : before);
    // The entry, keyed by invoice id, holds the business, closing, total and payments, so the pass
    // can take the right amounts off the right counters later.
    const ordered_json entry = queue(cloud_queue::kVoidReversals)[key.toStdString()];
    EXPECT_EQ(entry["businessId"], kBusiness);
    EXPECT_EQ(entry["closureId"], std::to_string(closure_));
    EXPECT_EQ(entry["total"], 1000.0);
    EXPECT_EQ(entry["payments"], ordered_json::parse(R"([{"method":"Efectivo","amount":1000.0}])"));

    pass();
    EXPECT_EQ(std::stoi(closingField("cantidadFacturas")["integerValue"].get<std::string>()), before - 1);
    // A reversal that had already landed finds the sale voided and subtracts nothing more, so cash
    // ends at 0.0 and not at -1000.0.
    EXPECT_EQ(closingField("pagos_efectivo"), ordered_json::parse(R"({"doubleValue":0.0})"));
    EXPECT_FALSE(queue(cloud_queue::kVoidReversals).contains(key.toStdString()));
  }
}

TEST_F(SyncTest, AVoidWhileTheLiveMirrorIsDelayedIsReversedOnceItLands) {
  // The mirror's commit is held for 3000 ms of the fixture's clock, so the sale is voided while
  // its upload is under way. With no cloud document to reverse yet, the reversal is queued.
  server.setFault(store->basePath() + ":commit", Fault::delay(3000).times(1));
  const qint64 id = sell(2, cash_, QStringLiteral("Efectivo"));
  ASSERT_TRUE(waitFor([&] { return sales().liveMirrors().contains(id); }));
  runTask(ref().read(invoiceProvider).voidInvoiceWithReversal(id, 1));
  ASSERT_TRUE(waitFor([&] { return queue(cloud_queue::kVoidReversals).contains(std::to_string(id)); }));
  pass();  // leaves the running mirror alone
  EXPECT_FALSE(store->contains(saleDoc(id)));

  // Moving the clock releases the commit. The sale lands, the queued reversal follows without
  // another pass, and then its entry goes.
  clock.advance(3000);
  ASSERT_TRUE(
      waitFor([&] { return store->field(saleDoc(id), "anulada") == ordered_json::parse(R"({"booleanValue":true})"); }));
  ASSERT_TRUE(waitFor([&] { return !queue(cloud_queue::kVoidReversals).contains(std::to_string(id)); }));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"0"})"));
  EXPECT_EQ(closingField("totalVenta"), ordered_json::parse(R"({"doubleValue":0.0})"));
  pass();
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"0"})")) << "counted once";
}
