/*
 * Holds the colours of one brightness as plain values: buildAppTheme copies them from the chosen
 * style, and the palette and style sheet are derived from them.
 */
#pragma once
// The Material 3 colour roles of one theme brightness.

#include <QColor>

enum class Brightness { light, dark };

struct AppColorScheme {
  Brightness brightness = Brightness::light;
  // No role has a default here, so one left unset is an invalid QColor.
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, surfaceDim, surfaceBright;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer;
  QColor surfaceContainerHigh, surfaceContainerHighest, onSurfaceVariant;
  QColor outline, outlineVariant, shadow, scrim;
  QColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;
};
