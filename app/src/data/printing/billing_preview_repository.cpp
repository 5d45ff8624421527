/*
 * Hands loading and saving of the design to a DAO that is looked up once, in the constructor, and
 * held by reference, so that DAO has to outlive this object.
 */
#include "data/printing/billing_preview_repository.h"

#include "store/engine/app_database.h"
#include "data/printing/billing_preview_dao.h"

BillingPreviewRepository::BillingPreviewRepository(AppDatabase& db) : dao_(db.member<BillingPreviewDao>()) {}

BillingPreviewModel BillingPreviewRepository::load() { return dao_.getPreview(); }

void BillingPreviewRepository::save(const BillingPreviewModel& preview) { dao_.savePreview(preview); }
