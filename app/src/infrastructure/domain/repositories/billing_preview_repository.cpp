/*
 * Loads and saves the invoice print design by forwarding straight to a DAO taken from the database
 * in the constructor, adding no checks of its own.
 */
#include "infrastructure/domain/repositories/billing_preview_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/billing_preview_dao.h"

BillingPreviewRepository::BillingPreviewRepository(AppDatabase& db) : dao_(db.member<BillingPreviewDao>()) {}

BillingPreviewModel BillingPreviewRepository::load() { return dao_.getPreview(); }

void BillingPreviewRepository::save(const BillingPreviewModel& preview) { dao_.savePreview(preview); }
