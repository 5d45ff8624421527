#pragma once
// The draft editor of one dough type on the calibration page: its coefficients
// as tiles (the pending ones grouped last), "Agregar" and a tile's click edit
// them in the page's draft through the page; nothing is stored from here.
//
//   co_await showMassTypeDetail(ref, screen, QStringLiteral("blanca"));

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>

class CalibrationScreen;

// Completes when the editor has closed.
QCoro::Task<void> showMassTypeDetail(Ref ref, CalibrationScreen* screen, QString massTypeId);
