#pragma once
// Names of the channels between App and the host's native services. Both sides
// use these constants; the messages of each channel are documented by its App
// facade (app/src/base/platform/).

namespace engine::channels {

inline constexpr char kDocumentStore[] = "tallora/document_store";
inline constexpr char kCloudFunctions[] = "tallora/cloud_functions";  // registered, answers nothing
inline constexpr char kDeviceInfo[] = "tallora/device_info";          // registered, answers nothing
inline constexpr char kFileSelector[] = "tallora/file_selector";
inline constexpr char kCloudAuth[] = "tallora/cloud_auth";  // registered, answers nothing
inline constexpr char kCloudCore[] = "tallora/cloud_core";
inline constexpr char kBleCentral[] = "tallora/ble_central";
inline constexpr char kBleScanResults[] = "tallora/ble_central/scan_results";  // event channel
inline constexpr char kPackageInfo[] = "tallora/package_info";
inline constexpr char kPathProvider[] = "tallora/path_provider";
inline constexpr char kPrinting[] = "tallora/printing";
inline constexpr char kScreenRetriever[] = "tallora/screen_retriever";
inline constexpr char kPreferences[] = "tallora/shared_preferences";
inline constexpr char kUrlLauncher[] = "tallora/url_launcher";
inline constexpr char kWindowManager[] = "tallora/window_manager";
inline constexpr char kWindowEvents[] = "tallora/window_manager/events";  // event channel
inline constexpr char kWindowSize[] = "tallora/window_size";              // registered, answers nothing
// Not registered by this host: every thermal print takes the PDF path.
inline constexpr char kSunmiPrinter[] = "tallora/sunmi_printer";

}  // namespace engine::channels
