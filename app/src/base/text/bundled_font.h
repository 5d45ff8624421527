#pragma once
// Fonts shipped inside the program, handed to Qt's font database.

#include <QString>

// Adds the font at `resourcePath` (":/assets/fonts/…") to the application's
// font database; the font id, or -1 when it cannot be read. An uncompressed
// resource is read in place, so nothing is copied or inflated at start-up.
int addBundledFont(const QString& resourcePath);
