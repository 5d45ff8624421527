/*
 * Draws the application's icons from path text instead of image files. outline() maps an icon to
 * its path data, PathReader turns that text into a QPainterPath, and appIconPixmap() scales the
 * path from the 24-unit grid to device pixels and fills it with one colour. appIcon() bundles two
 * such pixmaps into a QIcon. Nothing is cached: each pixmap parses its outline again, and the
 * colour is baked into the pixels, so a change of colour needs a new pixmap or icon.
 */
#include "ui/widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cctype>
#include <cstdlib>

namespace {

// Outlines on a 24 × 24 grid (Material icon shapes).
const char* outline(AppIcon icon) {
  // Long outlines are split into adjacent literals, which the compiler joins with nothing in
  // between. A space or minus sign at the end of a piece therefore belongs to the data: without it
  // two numbers could merge into one or a sign would be lost. There is no default case, so
  // compilers that check enum switches can report an icon without an outline.
  switch (icon) {
    // A single contour: the door is a notch in the bottom edge, from (10,20) up to (10,14), across
    // to (14,14) and down to (14,20), so no separate hole is needed.
    case AppIcon::home:
      return "M10 20v-6h4v6h5v-8h3L12 3 2 12h3v8z";
    case AppIcon::inventory:
      return "M20 2H4c-1 0-2 .9-2 2v3.01c0 .72.43 1.34 1 1.69V20c0 1.1 1.1 2 2 2h14c.9 0 2-.9 2-2V8.7c.57-.35 "
             "1-.97 1-1.69V4c0-1.1-1-2-2-2zm-5 12H9v-2h6v2zm5-7H4V4l16-.02V7z";
    case AppIcon::people:
      return "M16 11c1.66 0 2.99-1.34 2.99-3S17.66 5 16 5c-1.66 0-3 1.34-3 3s1.34 3 3 3zm-8 0c1.66 0 2.99-1.34 "
             "2.99-3S9.66 5 8 5C6.34 5 5 6.34 5 8s1.34 3 3 3zm0 2c-2.33 0-7 1.17-7 3.5V19h14v-2.5c0-2.33-4.67-3.5-7-"
             "3.5zm8 0c-.29 0-.62.02-.97.05 1.16.84 1.97 1.97 1.97 3.45V19h6v-2.5c0-2.33-4.67-3.5-7-3.5z";
    case AppIcon::wallet:
      return "M21 18v1c0 1.1-.9 2-2 2H5c-1.11 0-2-.9-2-2V5c0-1.1.89-2 2-2h14c1.1 0 2 .9 2 2v1h-9c-1.11 0-2 .9-2 "
             "2v8c0 1.1.89 2 2 2h9zm-9-2h10V8H12v8zm4-2.5c-.83 0-1.5-.67-1.5-1.5s.67-1.5 1.5-1.5 1.5.67 1.5 1.5-.67 "
             "1.5-1.5 1.5z";
    case AppIcon::badge:
      return "M20 7h-5V4c0-1.1-.9-2-2-2h-2c-1.1 0-2 .9-2 2v3H4c-1.1 0-2 .9-2 2v11c0 1.1.9 2 2 2h16c1.1 0 2-.9 "
             "2-2V9c0-1.1-.9-2-2-2zM9 12c.83 0 1.5.67 1.5 1.5S9.83 15 9 15s-1.5-.67-1.5-1.5S8.17 12 9 12zm3 6H6v-.75c0-"
             "1 2-1.5 3-1.5s3 .5 3 1.5V18zm1-9h-2V4h2v5zm5 7.5h-4V15h4v1.5zm0-3h-4V12h4v1.5z";
    case AppIcon::payments:
      return "M19 14V6c0-1.1-.9-2-2-2H3c-1.1 0-2 .9-2 2v8c0 1.1.9 2 2 2h14c1.1 0 2-.9 2-2zm-9-1c-1.66 0-3-1.34-3-"
             "3s1.34-3 3-3 3 1.34 3 3-1.34 3-3 3zm13-6v11c0 1.1-.9 2-2 2H4v-2h17V7h2z";
    // Three bars standing on y = 19, as y grows downwards. The last one shows a relative move
    // after a close: the second bar began at (10.6,5), so m5.6 8 starts the third at (16.2,13),
    // and H19 with v6 takes it to (19,19).
    case AppIcon::barChart:
      return "M5 9.2h3V19H5zM10.6 5h2.8v14h-2.8zm5.6 8H19v6h-2.8z";
    case AppIcon::bakery:
      return "M12 6c1.11 0 2-.9 2-2 0-.38-.1-.73-.29-1.03L12 0l-1.71 2.97c-.19.3-.29.65-.29 1.03 0 1.1.9 2 2 "
             "2zm4.6 9.99l-1.07-1.07-1.08 1.07c-1.3 1.3-3.58 1.31-4.89 0l-1.07-1.07-1.09 1.07C6.75 16.64 5.88 17 4.96 "
             "17c-.73 0-1.4-.23-1.96-.61V21c0 .55.45 1 1 1h16c.55 0 1-.45 1-1v-4.61c-.56.38-1.23.61-1.96.61-.92 0-1.79-"
             ".36-2.44-1.01zM18 9h-5V7h-2v2H6c-1.66 0-3 1.34-3 3v1.54c0 1.08.88 1.96 1.96 1.96.52 0 1.02-.2 1.38-.57l2.14-"
             "2.13 2.13 2.13c.74.74 2.03.74 2.77 0l2.14-2.13 2.13 2.13c.37.37.86.57 1.38.57 1.08 0 1.96-.88 1.96-1.96V12C21 "
             "10.34 19.66 9 18 9z";
    case AppIcon::settings:
      return "M19.14 12.94c.04-.3.06-.61.06-.94 0-.32-.02-.64-.07-.94l2.03-1.58c.18-.14.23-.41.12-.61l-1.92-3.32c-"
             ".12-.22-.37-.29-.59-.22l-2.39.96c-.5-.38-1.03-.7-1.62-.94l-.36-2.54c-.04-.24-.24-.41-.48-.41h-3.84c-.24 0-"
             ".43.17-.47.41l-.36 2.54c-.59.24-1.13.57-1.62.94l-2.39-.96c-.22-.08-.47 0-.59.22L2.74 8.87c-.12.21-.08.47."
             "12.61l2.03 1.58c-.05.3-.09.63-.09.94s.02.64.07.94l-2.03 1.58c-.18.14-.23.41-.12.61l1.92 3.32c.12.22.37.29."
             "59.22l2.39-.96c.5.38 1.03.7 1.62.94l.36 2.54c.05.24.24.41.48.41h3.84c.24 0 .44-.17.47-.41l.36-2.54c.59-.24 "
             "1.13-.56 1.62-.94l2.39.96c.22.08.47 0 .59-.22l1.92-3.32c.12-.22.07-.47-.12-.61l-2.01-1.58zM12 15.6c-1.98 "
             "0-3.6-1.62-3.6-3.6s1.62-3.6 3.6-3.6 3.6 1.62 3.6 3.6-1.62 3.6-3.6 3.6z";
    // The circle runs counter-clockwise on screen, from the top to the left, the bottom and the
    // right. The stem starts at (13,17) and goes left, up, right and down, which is clockwise, so
    // it becomes a hole, as does the dot above it. The error icon uses the same circle with the
    // dot below the stem.
    case AppIcon::info:
      return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z";
    case AppIcon::checkCircle:
      return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-2 15l-5-5 1.41-1.41L10 "
             "14.17l7.59-7.59L19 8l-9 9z";
    case AppIcon::error:
      return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-2h2v2zm0-4h-2V7h2v6z";
    case AppIcon::warning:
      return "M1 21h22L12 2 1 21zm12-3h-2v-2h2v2zm0-4h-2v-4h2v4z";
    case AppIcon::logout:
      return "M17 7l-1.41 1.41L18.17 11H8v2h10.17l-2.58 2.58L17 17l5-5zM4 5h8V3H4c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 "
             "2h8v-2H4V5z";
    case AppIcon::switchAccount:
      return "M6.99 11L3 15l3.99 4v-3H14v-2H6.99v-3zM21 9l-3.99-4v3H10v2h7.01v3L21 9z";
    // One L serves several points here: after the move to (17.59,18) come lines to (19,16.59),
    // (14.42,12), (19,7.41) and (17.59,6). The relative pair -6 6 then ends at the tip,
    // (11.59,12).
    case AppIcon::doubleArrowLeft:
      return "M17.59 18L19 16.59 14.42 12 19 7.41 17.59 6l-6 6zM11 18l1.41-1.41L7.83 12l4.58-4.59L11 6l-6 6z";
    case AppIcon::doubleArrowRight:
      return "M6.41 6L5 7.41 9.58 12 5 16.59 6.41 18l6-6zM13 6l-1.41 1.41L16.17 12l-4.58 4.59L13 18l6-6z";
    case AppIcon::check:
      return "M9 16.17L4.83 12l-1.42 1.41L9 19 21 7l-1.41-1.41z";
    case AppIcon::lock:
      return "M18 8h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V10c0-"
             "1.1-.9-2-2-2zm-6 9c-1.1 0-2-.9-2-2s.9-2 2-2 2 .9 2 2-.9 2-2 2zm3.1-9H8.9V6c0-1.71 1.39-3.1 3.1-3.1 1.71 0 "
             "3.1 1.39 3.1 3.1v2z";
    case AppIcon::notifications:
      return "M12 22c1.1 0 2-.9 2-2h-4c0 1.1.89 2 2 2zm6-6v-5c0-3.07-1.64-5.64-4.5-6.32V4c0-.83-.67-1.5-1.5-1.5s-1.5.67-"
             "1.5 1.5v.68C7.63 5.36 6 7.92 6 11v5l-2 2v1h16v-1l-2-2z";
    // Nearly the same bell as the notifications icon, plus an inner contour that starts at (16,17)
    // and runs the opposite way to the body. It cuts the middle out and leaves a rim.
    case AppIcon::notificationsNone:
      return "M12 22c1.1 0 2-.9 2-2h-4c0 1.1.9 2 2 2zm6-6v-5c0-3.07-1.63-5.64-4.5-6.32V4c0-.83-.67-1.5-1.5-1.5s-1.5.67-"
             "1.5 1.5v.68C7.64 5.36 6 7.92 6 11v5l-2 2v1h16v-1l-2-2zm-2 1H8v-6c0-2.48 1.51-4.5 4-4.5s4 2.02 4 4.5v6z";
    case AppIcon::notificationsOff:
      return "M20 18.69L7.84 6.14 5.27 3.49 4 4.76l2.8 2.8v.01c-.52.99-.8 2.16-.8 3.42v5l-2 2v1h13.73l2 2L21 19.72l-1-"
             "1.03zM12 22c1.11 0 2-.89 2-2h-4c0 1.11.89 2 2 2zm6-7.32V11c0-3.08-1.64-5.64-4.5-6.32V4c0-.83-.67-1.5-1.5-"
             "1.5s-1.5.67-1.5 1.5v.68c-.15.03-.29.08-.42.12-.1.03-.2.07-.3.11-.23.09-.46.2-.69.32L18 14.68z";
    case AppIcon::close:
      return "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z";
    case AppIcon::doneAll:
      return "M18 7l-1.41-1.41-6.34 6.34 1.41 1.41L18 7zm4.24-1.41L11.66 16.17 7.48 12l-1.41 1.41L11.66 19l12-12-1.42-"
             "1.41zM.41 13.41L6 19l1.41-1.41L1.83 12 .41 13.41z";
    case AppIcon::wavingHand:
      return "M7 13V7.5C7 6.67 7.67 6 8.5 6S10 6.67 10 7.5V12h1V4.5C11 3.67 11.67 3 12.5 3S14 3.67 14 4.5V12h1V5.5c0-"
             ".83.67-1.5 1.5-1.5S18 4.67 18 5.5V13h.5V9.5c0-.83.67-1.5 1.5-1.5s1.5.67 1.5 1.5V15c0 3.87-3.13 7-7 7-2.6 "
             "0-4.87-1.42-6.08-3.53L3.6 13.2c-.41-.72-.17-1.64.55-2.05.72-.41 1.64-.17 2.05.55L7 13zM2 7.5C2 5.3 3.3 3.4 "
             "5.2 2.55l.6 1.35C4.44 4.52 3.5 5.9 3.5 7.5H2zm19-3.3c-.6-1.05-1.55-1.85-2.7-2.25l.5-1.4c1.5.52 2.75 1.57 "
             "3.52 2.94L21 4.2z";
    case AppIcon::lockOpen:
      return "M12 17c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm6-9h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6h1.9c0-1.71 "
             "1.39-3.1 3.1-3.1 1.71 0 3.1 1.39 3.1 3.1v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V10c0-1.1-"
             ".9-2-2-2zm0 12H6V10h12v10z";
    case AppIcon::pointOfSale:
      return "M17 2H7c-1.1 0-2 .9-2 2v2c0 1.1.9 2 2 2h10c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zm0 4H7V4h10v2zm3 16H4c-1.1 "
             "0-2-.9-2-2v-1h20v1c0 1.1-.9 2-2 2zM18.53 10.19C18.21 9.47 17.49 9 16.7 9H7.3c-.79 0-1.51.47-1.83 1.19L2 "
             "18h20l-3.47-7.81zM8 16H7v-1h1v1zm0-2H7v-1h1v1zm0-2H7v-1h1v1zm3 4h-1v-1h1v1zm0-2h-1v-1h1v1zm0-2h-1v-1h1v1zm3 "
             "4h-1v-1h1v1zm0-2h-1v-1h1v1zm0-2h-1v-1h1v1zm3 4h-1v-1h1v1zm0-2h-1v-1h1v1zm0-2h-1v-1h1v1z";
    case AppIcon::receiptLong:
      return "M19.5 3.5L18 2l-1.5 1.5L15 2l-1.5 1.5L12 2l-1.5 1.5L9 2 7.5 3.5 6 2v14H3v3c0 1.66 1.34 3 3 3h12c1.66 0 "
             "3-1.34 3-3V2l-1.5 1.5zM15 20H6c-.55 0-1-.45-1-1v-1h10v2zm4-1c0 .55-.45 1-1 1s-1-.45-1-1v-3H8V5h11v14zM9 "
             "7h6v2H9zm7 0h2v2h-2zm-7 3h6v2H9zm7 0h2v2h-2z";
    case AppIcon::celebration:
      return "M2 22l5-14 9 9-14 5zm12.5-12.44l5.3-5.3 1.06 1.06-5.3 5.3zM11 2h1.5v3.5H11zm7.5 9H22v1.5h-3.5zM15 "
             "3.5h2v2h-2zm4.5 3.5h2v2h-2zm-1 8h2v2h-2z";
    case AppIcon::help:
      return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 17h-2v-2h2v2zm2.07-7.75l-.9.92C13.45 "
             "12.9 13 13.5 13 15h-2v-.5c0-1.1.45-2.1 1.17-2.83l1.24-1.26c.37-.36.59-.86.59-1.41 0-1.1-.9-2-2-2s-2 .9-2 "
             "2H8c0-2.21 1.79-4 4-4s4 1.79 4 4c0 .88-.36 1.68-.93 2.25z";
    case AppIcon::arrowUpward:
      return "M4 12l1.41 1.41L11 7.83V20h2V7.83l5.58 5.59L20 12l-8-8-8 8z";
    case AppIcon::arrowDownward:
      return "M20 12l-1.41-1.41L13 16.17V4h-2v12.17l-5.58-5.59L4 12l8 8 8-8z";
    case AppIcon::print:
      return "M19 8H5c-1.66 0-3 1.34-3 3v6h4v4h12v-4h4v-6c0-1.66-1.34-3-3-3zm-3 11H8v-5h8v5zm3-7c-.55 0-1-.45-1-1s.45-1 "
             "1-1 1 .45 1 1-.45 1-1 1zm-1-9H6v4h12V3z";
    case AppIcon::bluetooth:
      return "M17.71 7.71L12 2h-1v7.59L6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 11 14.41V22h1l5.71-5.71-4.3-4.29 4.3-"
             "4.29zM13 5.83l1.88 1.88L13 9.59V5.83zm1.88 10.46L13 18.17v-3.76l1.88 1.88z";
    case AppIcon::bluetoothSearching:
      return "M14.24 12.01l2.32 2.32c.28-.72.44-1.51.44-2.33 0-.82-.16-1.59-.43-2.31l-2.33 2.32zm5.29-5.3l-1.26 1.26c.63 "
             "1.21.98 2.57.98 4.02s-.36 2.82-.98 4.02l1.2 1.2c.97-1.54 1.54-3.36 1.54-5.31-.01-1.89-.55-3.67-1.48-5.19zm-"
             "3.82 1L10 2H9v7.59L4.41 5 3 6.41 8.59 12 3 17.59 4.41 19 9 14.41V22h1l5.71-5.71-4.3-4.29 4.3-4.29zM11 5.83l1.88 "
             "1.88L11 9.59V5.83zm1.88 10.46L11 18.17v-3.76l1.88 1.88z";
    case AppIcon::chevronRight:
      return "M10 6L8.59 7.41 13.17 12l-4.58 4.59L10 18l6-6z";
    case AppIcon::memory:
      return "M15 9H9v6h6V9zm-2 4h-2v-2h2v2zm8-2V9h-2V7c0-1.1-.9-2-2-2h-2V3h-2v2h-2V3H9v2H7c-1.1 0-2 .9-2 2v2H3v2h2v2H3v2h2v2c0 "
             "1.1.9 2 2 2h2v2h2v-2h2v2h2v-2h2c1.1 0 2-.9 2-2v-2h2v-2h-2v-2h2zm-4 6H7V7h10v10z";
    case AppIcon::add:
      return "M19 13h-6v6h-2v-6H5v-2h6V5h2v6h6v2z";
    case AppIcon::remove:
      return "M19 13H5v-2h14v2z";
    case AppIcon::tune:
      return "M3 17v2h6v-2H3zM3 5v2h10V5H3zm10 16v-2h8v-2h-8v-2h-2v6h2zM7 9v2H3v2h4v2h2V9H7zm14 4v-2H11v2h10zm-6-"
             "4h2V7h4V5h-4V3h-2v6z";
    case AppIcon::autoFix:
      return "M7.5 5.6L10 7 8.6 4.5 10 2 7.5 3.4 5 2l1.4 2.5L5 7zm12 9.8L17 14l1.4 2.5L17 19l2.5-1.4L22 19l-1.4-2.5L22 "
             "14zM22 2l-2.5 1.4L17 2l1.4 2.5L17 7l2.5-1.4L22 7l-1.4-2.5zm-7.63 5.29c-.39-.39-1.02-.39-1.41 0L1.29 "
             "18.96c-.39.39-.39 1.02 0 1.41l2.34 2.34c.39.39 1.02.39 1.41 0L16.7 11.05c.39-.39.39-1.02 0-1.41l-2.33-"
             "2.35zm-1.03 5.49l-2.12-2.12 2.44-2.44 2.12 2.12-2.44 2.44z";
    case AppIcon::edit:
      return "M3 17.25V21h3.75L17.81 9.94l-3.75-3.75L3 17.25zM20.71 7.04c.39-.39.39-1.02 0-1.41l-2.34-2.34c-.39-.39-"
             "1.02-.39-1.41 0l-1.83 1.83 3.75 3.75 1.83-1.83z";
    case AppIcon::trash:
      return "M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z";
    case AppIcon::person:
      return "M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 0-8 1.34-8 4v2h16v-2c0-2.66-5.33-4-8-4z";
    case AppIcon::search:
      return "M15.5 14h-.79l-.28-.27C15.41 12.59 16 11.11 16 9.5 16 5.91 13.09 3 9.5 3S3 5.91 3 9.5 5.91 16 9.5 "
             "16c1.61 0 3.09-.59 4.23-1.57l.27.28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 "
             "5 14 7.01 14 9.5 11.99 14 9.5 14z";
    case AppIcon::inbox:
      return "M19 3H4.99c-1.11 0-1.98.89-1.98 2L3 19c0 1.1.88 2 1.99 2H19c1.1 0 2-.9 2-2V5c0-1.11-.9-2-2-2zm0 "
             "12h-4c0 1.66-1.35 3-3 3s-3-1.34-3-3H4.99V5H19v10z";
    case AppIcon::category:
      return "M12 2l-5.5 9h11L12 2zm5.5 11c-2.49 0-4.5 2.01-4.5 4.5s2.01 4.5 4.5 4.5 4.5-2.01 4.5-4.5-2.01-4.5-"
             "4.5-4.5zM3 21.5h8v-8H3v8z";
    // Three nested contours: the eye runs counter-clockwise, the circle of radius 5 clockwise and
    // the pupil of radius 3 counter-clockwise again. The winding count goes 1, 0, 1 from the
    // outside in, so the ring between the two circles is empty and the pupil is solid.
    case AppIcon::visibility:
      return "M12 4.5C7 4.5 2.73 7.61 1 12c1.73 4.39 6 7.5 11 7.5s9.27-3.11 11-7.5c-1.73-4.39-6-7.5-11-7.5zM12 "
             "17c-2.76 0-5-2.24-5-5s2.24-5 5-5 5 2.24 5 5-2.24 5-5 5zm0-8c-1.66 0-3 1.34-3 3s1.34 3 3 3 3-1.34 3-3-"
             "1.34-3-3-3z";
    case AppIcon::visibilityOff:
      return "M12 7c2.76 0 5 2.24 5 5 0 .65-.13 1.26-.36 1.83l2.92 2.92c1.51-1.26 2.7-2.89 3.43-4.75-1.73-4.39-6-"
             "7.5-11-7.5-1.4 0-2.74.25-3.98.7l2.16 2.16C10.74 7.13 11.35 7 12 7zM2 4.27l2.28 2.28.46.46C3.08 8.3 1.78 "
             "10.02 1 12c1.73 4.39 6 7.5 11 7.5 1.55 0 3.03-.3 4.38-.84l.42.42L19.73 22 21 20.73 3.27 3 2 4.27zM7.53 "
             "9.8l1.55 1.55c-.05.21-.08.43-.08.65 0 1.66 1.34 3 3 3 .22 0 .44-.03.65-.08l1.55 1.55c-.67.33-1.41.53-"
             "2.2.53-2.76 0-5-2.24-5-5 0-.79.2-1.53.53-2.2zm4.31-.78l3.15 3.15.02-.16c0-1.66-1.34-3-3-3l-.17.01z";
    case AppIcon::history:
      return "M13 3c-4.97 0-9 4.03-9 9H1l3.89 3.89.07.14L9 12H6c0-3.87 3.13-7 7-7s7 3.13 7 7-3.13 7-7 7c-1.93 "
             "0-3.68-.79-4.94-2.06l-1.42 1.42C8.27 19.99 10.51 21 13 21c4.97 0 9-4.03 9-9s-4.03-9-9-9zm-1 5v5l4.28 "
             "2.54.72-1.21-3.5-2.08V8H12z";
    case AppIcon::moneyOff:
      return "M12.5 6.9c1.78 0 2.44.85 2.5 2.1h2.21c-.07-1.72-1.12-3.3-3.21-3.81V3h-3v2.16c-.53.12-1.03.3-1.48."
             "54l1.47 1.47c.41-.17.91-.27 1.51-.27zM5.33 4.06L4.06 5.33 7.5 8.77c0 2.08 1.56 3.21 3.91 3.91l3.51 "
             "3.51c-.34.48-1.05.91-2.42.91-2.06 0-2.87-.92-2.98-2.1h-2.2c.12 2.19 1.76 3.42 3.68 3.83V21h3v-2.15c."
             "96-.18 1.82-.55 2.45-1.12l2.22 2.22 1.27-1.27L5.33 4.06z";
    // The bar is not drawn as such: it is what remains of the disc between two clockwise holes.
    // The second hole's m8 8 counts from the start of the first, (4,12), and so begins at (12,20).
    case AppIcon::block:
      return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zM4 12c0-4.42 3.58-8 8-8 1.85 0 3.55.63 "
             "4.9 1.69L5.69 16.9C4.63 15.55 4 13.85 4 12zm8 8c-1.85 0-3.55-.63-4.9-1.69L18.31 7.1C19.37 8.45 20 10.15 "
             "20 12c0 4.42-3.58 8-8 8z";
    // The slash runs the same way round as the head and body, so under the winding fill it merges
    // with them. An odd-even fill would leave gaps where it crosses the figure.
    case AppIcon::personOff:
      return "M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 0-8 1.34-8 4v2h16v-2c0-2.66-5.33-"
             "4-8-4zM3.4 2L2 3.4 20.6 22 22 20.6z";
    case AppIcon::calendar:
      return "M19 4h-1V2h-2v2H8V2H6v2H5c-1.11 0-2 .9-2 2v14c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm0 "
             "16H5V10h14v10z";
    case AppIcon::schedule:
      return "M11.99 2C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 0-8-"
             "3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8zm.5-13H11v6l5.25 3.15.75-1.23-4.5-2.67z";
    case AppIcon::arrowBack:
      return "M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z";
    case AppIcon::expandMore:
      return "M16.59 8.59L12 13.17 7.41 8.59 6 10l6 6 6-6z";
    case AppIcon::mail:
      return "M20 4H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm0 4l-8 5-8-5V6l8 "
             "5 8-5v2z";
    // Two holes are cut from the card, one from y = 6 to 8 and one from y = 12 to 18. The solid
    // part between them, from 8 to 12, is the stripe.
    case AppIcon::creditCard:
      return "M20 4H4c-1.11 0-1.99.89-1.99 2L2 18c0 1.11.89 2 2 2h16c1.11 0 2-.89 2-2V6c0-1.11-.89-2-2-2zm0 14H4v-"
             "6h16v6zm0-10H4V6h16v2z";
    case AppIcon::attachMoney:
      return "M11.8 10.9c-2.27-.59-3-1.2-3-2.15 0-1.09 1.01-1.85 2.7-1.85 1.78 0 2.44.85 2.5 2.1h2.21c-.07-1.72-1.12-"
             "3.3-3.21-3.81V3h-3v2.16c-1.94.42-3.5 1.68-3.5 3.61 0 2.31 1.91 3.46 4.7 4.13 2.5.6 3 1.48 3 2.41 0 .69-"
             ".49 1.79-2.7 1.79-2.06 0-2.87-.92-2.98-2.1h-2.2c.12 2.19 1.76 3.42 3.68 3.83V21h3v-2.15c1.95-.37 3.5-1.5 "
             "3.5-3.55 0-2.84-2.43-3.81-4.7-4.4z";
    case AppIcon::store:
      return "M20 4H4v2h16V4zm1 10v-2l-1-5H4l-1 5v2h1v6h10v-6h4v6h2v-6h1zm-9 4H6v-4h6v4z";
    case AppIcon::keyboard:
      return "M20 5H4c-1.1 0-1.99.9-1.99 2L2 17c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V7c0-1.1-.9-2-2-2zm-9 3h2v2h-2V8zm0 "
             "3h2v2h-2v-2zM8 8h2v2H8V8zm0 3h2v2H8v-2zm-1 2H5v-2h2v2zm0-3H5V8h2v2zm9 7H8v-2h8v2zm0-4h-2v-2h2v2zm0-3h-"
             "2V8h2v2zm3 3h-2v-2h2v2zm0-3h-2V8h2v2z";
    case AppIcon::darkMode:
      return "M12 3c-4.97 0-9 4.03-9 9s4.03 9 9 9 9-4.03 9-9c0-.46-.04-.92-.1-1.36-.98 1.37-2.58 2.26-4.4 2.26-2.98 "
             "0-5.4-2.42-5.4-5.4 0-1.81.89-3.42 2.26-4.4-.44-.06-.9-.1-1.36-.1z";
    case AppIcon::lightMode:
      return "M12 7c-2.76 0-5 2.24-5 5s2.24 5 5 5 5-2.24 5-5-2.24-5-5-5zM2 13h2c.55 0 1-.45 1-1s-.45-1-1-1H2c-.55 0-1 "
             ".45-1 1s.45 1 1 1zm18 0h2c.55 0 1-.45 1-1s-.45-1-1-1h-2c-.55 0-1 .45-1 1s.45 1 1 1zM11 2v2c0 .55.45 1 1 "
             "1s1-.45 1-1V2c0-.55-.45-1-1-1s-1 .45-1 1zm0 18v2c0 .55.45 1 1 1s1-.45 1-1v-2c0-.55-.45-1-1-1s-1 .45-1 1z";
    // The inner contour goes up the centre line from (12,20) to (12,4) and returns along the right
    // side. That is clockwise against a counter-clockwise disc, so the right half is cut out and
    // the left half stays filled.
    case AppIcon::brightnessAuto:
      return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18V4c4.41 0 8 3.59 8 8s-3.59 8-8 "
             "8z";
    case AppIcon::palette:
      return "M12 3c-4.97 0-9 4.03-9 9s4.03 9 9 9c.83 0 1.5-.67 1.5-1.5 0-.39-.15-.74-.39-1.01-.23-.26-.38-.61-.38-"
             ".99 0-.83.67-1.5 1.5-1.5H16c2.76 0 5-2.24 5-5 0-4.42-4.03-8-9-8zm-5.5 9c-.83 0-1.5-.67-1.5-1.5S5.67 9 "
             "6.5 9 8 9.67 8 10.5 7.33 12 6.5 12zm3-4C8.67 8 8 7.33 8 6.5S8.67 5 9.5 5s1.5.67 1.5 1.5S10.33 8 9.5 "
             "8zm5 0c-.83 0-1.5-.67-1.5-1.5S13.67 5 14.5 5s1.5.67 1.5 1.5S15.33 8 14.5 8zm3 4c-.83 0-1.5-.67-1.5-"
             "1.5S16.67 9 17.5 9s1.5.67 1.5 1.5-.67 1.5-1.5 1.5z";
    case AppIcon::backup:
      return "M14 12c0-1.1-.9-2-2-2s-2 .9-2 2 .9 2 2 2 2-.9 2-2zm-2-9c-4.97 0-9 4.03-9 9H0l4 4 4-4H5c0-3.87 3.13-7 "
             "7-7s7 3.13 7 7-3.13 7-7 7c-1.51 0-2.91-.49-4.06-1.3l-1.42 1.44C8.04 20.3 9.94 21 12 21c4.97 0 9-4.03 "
             "9-9s-4.03-9-9-9z";
    case AppIcon::smartphone:
      return "M17 1.01L7 1c-1.1 0-1.99.9-1.99 2v18c0 1.1.89 2 1.99 2h10c1.1 0 2-.9 2-2V3c0-1.1-.9-1.99-2-1.99zM17 "
             "19H7V5h10v14z";
    case AppIcon::coin:
      return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1.41 16.09V20h-2.67v-1.93c-1.71-.36-"
             "3.16-1.46-3.27-3.4h1.96c.1 1.05.82 1.87 2.65 1.87 1.96 0 2.4-.98 2.4-1.59 0-.83-.44-1.61-2.67-2.14-2.48-"
             ".6-4.18-1.62-4.18-3.67 0-1.72 1.39-2.84 3.11-3.21V4h2.67v1.95c1.86.45 2.79 1.86 2.85 3.39H14.3c-.05-1.11-"
             ".64-1.87-2.22-1.87-1.5 0-2.4.68-2.4 1.64 0 .84.65 1.39 2.67 1.91s4.18 1.39 4.18 3.91c-.01 1.83-1.38 2.83-"
             "3.12 3.16z";
    // The same path data as switchAccount, held as a separate copy: an edit to one does not reach
    // the other.
    case AppIcon::swapHoriz:
      return "M6.99 11L3 15l3.99 4v-3H14v-2H6.99v-3zM21 9l-3.99-4v3H10v2h7.01v3L21 9z";
    case AppIcon::keyboardReturn:
      return "M19 7v4H5.83l3.58-3.59L8 6l-6 6 6 6 1.41-1.41L5.83 13H21V7z";
    case AppIcon::accountBalance:
      return "M4 10v7h3v-7H4zm6 0v7h3v-7h-3zM2 22h19v-3H2v3zm14-12v7h3v-7h-3zm-4.5-9L2 6v2h19V6l-9.5-5z";
    case AppIcon::summarize:
      return "M15 3H5c-1.1 0-1.99.9-1.99 2L3 19c0 1.1.89 2 1.99 2H19c1.1 0 2-.9 2-2V9l-6-6zM8 17c-.55 0-1-.45-1-1s.45-1 "
             "1-1 1 .45 1 1-.45 1-1 1zm0-4c-.55 0-1-.45-1-1s.45-1 1-1 1 .45 1 1-.45 1-1 1zm0-4c-.55 0-1-.45-1-1s.45-1 1-1 "
             "1 .45 1 1-.45 1-1 1zm6 1V4.5l5.5 5.5H14z";
    case AppIcon::notes:
      return "M3 18h12v-2H3v2zM3 6v2h18V6H3zm0 7h18v-2H3v2z";
    // The three alignment icons share full bars from x = 3 to 21 at y = 3, 11 and 19. Only the two
    // short bars differ: they span 3 to 15 here, 7 to 17 when centred and 9 to 21 when aligned
    // right.
    case AppIcon::formatAlignLeft:
      return "M15 15H3v2h12v-2zm0-8H3v2h12V7zM3 13h18v-2H3v2zm0 8h18v-2H3v2zM3 3v2h18V3H3z";
    case AppIcon::formatAlignCenter:
      return "M7 15v2h10v-2H7zm-4 6h18v-2H3v2zm0-8h18v-2H3v2zm4-6v2h10V7H7zM3 3v2h18V3H3z";
    case AppIcon::formatAlignRight:
      return "M3 21h18v-2H3v2zm6-4h12v-2H9v2zm-6-4h18v-2H3v2zm6-4h12V7H9v2zM3 3v2h18V3H3z";
    case AppIcon::expandLess:
      return "M12 8l-6 6 1.41 1.41L12 10.83l4.59 4.58L18 14z";
    case AppIcon::save:
      return "M17 3H5c-1.11 0-2 .9-2 2v14c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2V7l-4-4zm-5 16c-1.66 0-3-1.34-3-3s1.34-3 3-3 3 "
             "1.34 3 3-1.34 3-3 3zm3-10H5V5h10v4z";
  }
  return "";
}

// A small reader of SVG path data: M L H V C S Z in both cases (all the outlines use).
class PathReader {
public:
  // Keeps the pointer without copying the text, so the text must outlive the reader. The string
  // literals from outline() last for the whole program.
  explicit PathReader(const char* d) : p_(d) {}

  // Consumes the text while tracking the current point, the start of the open subpath and the last
  // curve's second control point. The position p_ is not rewound, so a reader is good for one
  // call.
  QPainterPath read() {
    QPainterPath path;
    // QPainterPath starts with the odd-even rule. With winding fill, overlapping contours that run
    // the same way merge, and a hole has to run opposite to the contour around it. Keep the
    // direction in mind when adding or editing an outline.
    path.setFillRule(Qt::WindingFill);
    char command = 0;
    QPointF current, start, lastControl;
    bool lastWasCurve = false;
    // The comma expression skips separators before testing for the terminator, so trailing blanks
    // don't start another round.
    while (skipSpace(), *p_) {
      // The letter is optional: when a number comes next, the previous command is repeated with
      // new arguments. Text that begins with a number leaves the command at 0, which ends in the
      // default case with an empty path. The cast matters because the character functions are
      // undefined for negative char values.
      if (std::isalpha(static_cast<unsigned char>(*p_))) command = *p_++;
      const bool rel = std::islower(static_cast<unsigned char>(command));
      // A lowercase command counts from the current point and an uppercase one from the origin, so
      // the cases below can add base without asking which it was.
      const QPointF base = rel ? current : QPointF();
      switch (std::tolower(static_cast<unsigned char>(command))) {
        case 'm': {
          current = base + point();
          start = current;
          path.moveTo(current);
          command = rel ? 'l' : 'L';  // further pairs are lines
          lastWasCurve = false;
          break;
        }
        case 'l':
          current = base + point();
          path.lineTo(current);
          lastWasCurve = false;
          break;
        case 'h':
          // Only x is read and y is kept. The base point isn't used because it would be applied to
          // both coordinates; the vertical command mirrors this.
          current.setX((rel ? current.x() : 0) + number());
          path.lineTo(current);
          lastWasCurve = false;
          break;
        case 'v':
          current.setY((rel ? current.y() : 0) + number());
          path.lineTo(current);
          lastWasCurve = false;
          break;
        case 'c': {
          // All three points count from where the curve begins, not from one another, so base must
          // stay unchanged until the end. They are read in separate statements because the
          // evaluation order of function arguments is unspecified, and each call to point() moves
          // the position on.
          const QPointF c1 = base + point();
          const QPointF c2 = base + point();
          const QPointF end = base + point();
          path.cubicTo(c1, c2, end);
          lastControl = c2;
          current = end;
          lastWasCurve = true;
          break;
        }
        case 's': {
          // The first control point is the previous one mirrored through the current point, which
          // keeps the join smooth; after anything but a curve it is the current point itself. In
          // the info circle, C6.48 2 2 6.48 2 12 ends at (2,12) with control (2,6.48). The s4.48
          // 10 10 10 after it gets c1 = (4 - 2, 24 - 6.48) = (2,17.52), c2 = (6.48,22) and end
          // (12,22).
          const QPointF c1 = lastWasCurve ? current * 2 - lastControl : current;
          const QPointF c2 = base + point();
          const QPointF end = base + point();
          path.cubicTo(c1, c2, end);
          lastControl = c2;
          current = end;
          lastWasCurve = true;
          break;
        }
        case 'z':
          path.closeSubpath();
          // A relative move after a close counts from the start of the closed subpath. In the
          // warning icon the triangle starts at (1,21), so zm12-3 begins the mark at (13,18).
          current = start;
          lastWasCurve = false;
          break;
        default:
          // What was read up to here is still returned, so an outline using, say, an arc command
          // would be drawn only up to that point. New outlines have to keep to the supported
          // letters.
          return path;  // an unknown command: stop rather than loop
      }
    }
    return path;
  }

private:
  void skipSpace() {
    while (*p_ && (std::isspace(static_cast<unsigned char>(*p_)) || *p_ == ',')) ++p_;
  }
  qreal number() {
    skipSpace();
    char* end = nullptr;
    // strtod takes the longest valid number and stops at the first character that can't continue
    // it, which is how the compact notation gets split. In the trash icon, "0 1.1.9 2 2 2" reads
    // as 0, 1.1, .9, 2, 2, 2, and "2-2" reads as 2 and -2.
    const double v = std::strtod(p_, &end);
    if (end == p_) {
      ++p_;
      return 0;
    }
    p_ = end;
    return v;
  }
  QPointF point() {
    // Two statements make sure x is taken from the text before y.
    const qreal x = number();
    const qreal y = number();
    return {x, y};
  }

  const char* p_;
};

}  // namespace

QPixmap appIconPixmap(AppIcon icon, const QColor& color, int size, qreal devicePixelRatio) {
  // The size is in logical units: 20 at a ratio of 1.5 gives 30 device pixels. The lower bound of
  // 1 avoids a null pixmap, which can't be painted on, for a size of zero or less.
  const int px = qMax(1, qRound(size * devicePixelRatio));
  QPixmap pixmap(px, px);
  // A new pixmap has undefined contents, so it is cleared before the shape is filled in.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Based on the rounded pixel count, so that the grid spans the pixmap exactly: 15 at a ratio of
  // 1.25 is 18.75, rounded to 19, and the scale is 19 / 24.
  painter.scale(px / 24.0, px / 24.0);
  painter.fillPath(PathReader(outline(icon)).read(), color);
  painter.end();
  // Set only after painting. With the ratio already in place the painter would apply it on top of
  // the scale above, and the icon would come out too large for the pixmap.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

// Holds the icon at ratios 1 and 2, so a size of 24 yields pixmaps of 24 and 48 pixels with the
// same logical size. QIcon picks between them for the screen in use; at other ratios it has to
// work from one of these two.
QIcon appIcon(AppIcon icon, const QColor& color, int size) {
  QIcon result;
  result.addPixmap(appIconPixmap(icon, color, size, 1.0));
  result.addPixmap(appIconPixmap(icon, color, size, 2.0));
  return result;
}
