// The program's error codes: the text before ": " in an error ("CODE" or "CODE: detail").
// The front end chooses what to show by the code, so a code, once sent, never changes
// spelling; the detail is free text for people. Build errors with `make_error(code,
// detail)` (base/result.h) and compare codes with these names, never with a literal.
#pragma once

#include <string_view>

namespace qorvex::error_code {

// Folders and names: a data folder cannot be named, created or trusted; a name is unsafe.
inline constexpr std::string_view kPathUnavailable = "PATH_UNAVAILABLE";
inline constexpr std::string_view kInvalidName = "INVALID_NAME";

// Commands in general: a job that failed without a code of its own; a command this build or
// this process (without windows) does not offer.
inline constexpr std::string_view kCommandFailed = "COMMAND_FAILED";
inline constexpr std::string_view kNotAvailable = "NOT_AVAILABLE";

// The document store.
inline constexpr std::string_view kStoreUnavailable = "STORE_UNAVAILABLE";
inline constexpr std::string_view kStoreReadFailed = "STORE_READ_FAILED";
inline constexpr std::string_view kStoreWriteFailed = "STORE_WRITE_FAILED";
inline constexpr std::string_view kStoreDocumentTooLarge = "STORE_DOCUMENT_TOO_LARGE";
// An edit of a document that is missing or no longer the text the edit was made against.
inline constexpr std::string_view kStorePatchStale = "STORE_PATCH_STALE";

// The vault and the data protection under it.
inline constexpr std::string_view kSecretUnavailable = "SECRET_UNAVAILABLE";
inline constexpr std::string_view kSecretWriteFailed = "SECRET_WRITE_FAILED";
inline constexpr std::string_view kSecretInvalidAccount = "SECRET_INVALID_ACCOUNT";
inline constexpr std::string_view kSecretInvalidValue = "SECRET_INVALID_VALUE";
inline constexpr std::string_view kSecretTooLarge = "SECRET_TOO_LARGE";
inline constexpr std::string_view kSecretCorrupt = "SECRET_CORRUPT";
inline constexpr std::string_view kSecretNativeOnly = "SECRET_NATIVE_ONLY";
inline constexpr std::string_view kSecretProtectFailed = "SECRET_PROTECT_FAILED";
inline constexpr std::string_view kSecretUnprotectFailed = "SECRET_UNPROTECT_FAILED";

// The installation identity: every identity problem is this one code.
inline constexpr std::string_view kCredentialMissing = "CREDENTIAL_MISSING";

// Diagnostics documents.
inline constexpr std::string_view kDiagnosticsTooLarge = "DIAGNOSTICS_TOO_LARGE";
inline constexpr std::string_view kDiagnosticsWriteFailed = "DIAGNOSTICS_WRITE_FAILED";

// Files the user chose in a dialog.
inline constexpr std::string_view kFileInvalid = "FILE_INVALID";
inline constexpr std::string_view kFileTooLarge = "FILE_TOO_LARGE";
inline constexpr std::string_view kFileReadFailed = "FILE_READ_FAILED";
inline constexpr std::string_view kFileWriteFailed = "FILE_WRITE_FAILED";

// HTTPS requests: the URL, the page's request fields, the transport and the response.
inline constexpr std::string_view kInvalidUrl = "INVALID_URL";
inline constexpr std::string_view kInsecureUrl = "INSECURE_URL";
inline constexpr std::string_view kInvalidMethod = "INVALID_METHOD";
inline constexpr std::string_view kInvalidHeader = "INVALID_HEADER";
inline constexpr std::string_view kInvalidBody = "INVALID_BODY";
inline constexpr std::string_view kNetwork = "NETWORK";
inline constexpr std::string_view kResponseTooLarge = "RESPONSE_TOO_LARGE";

// Firmware images: the manifest, the downloaded package, its proof.
inline constexpr std::string_view kManifestInvalid = "MANIFEST_INVALID";
inline constexpr std::string_view kPackageMissing = "PACKAGE_MISSING";
inline constexpr std::string_view kChecksumFailed = "CHECKSUM_FAILED";

// The serial link to the device.
inline constexpr std::string_view kNotConnected = "NOT_CONNECTED";
inline constexpr std::string_view kOpenFailed = "OPEN_FAILED";
inline constexpr std::string_view kExclusiveAccessFailed = "EXCLUSIVE_ACCESS_FAILED";
inline constexpr std::string_view kIdentifyFailed = "IDENTIFY_FAILED";
inline constexpr std::string_view kReadFailed = "READ_FAILED";
inline constexpr std::string_view kWriteFailed = "WRITE_FAILED";
inline constexpr std::string_view kSerialTaskFailed = "SERIAL_TASK_FAILED";

// The OTA session, and why a window of the image was not acknowledged.
inline constexpr std::string_view kOtaSessionBusy = "OTA_SESSION_BUSY";
inline constexpr std::string_view kOtaSessionInactive = "OTA_SESSION_INACTIVE";
inline constexpr std::string_view kOtaAckTransport = "OTA_ACK_transport";
inline constexpr std::string_view kOtaAckTimeout = "OTA_ACK_timeout";
inline constexpr std::string_view kOtaAckDeviceRejected = "OTA_ACK_deviceRejected";
inline constexpr std::string_view kOtaAckOffsetMismatch = "OTA_ACK_offsetMismatch";
inline constexpr std::string_view kOtaAckMalformed = "OTA_ACK_malformed";

// Desktop services: global shortcuts, launch at log-on, notifications, other processes.
inline constexpr std::string_view kShortcutInvalid = "SHORTCUT_INVALID";
inline constexpr std::string_view kShortcutBusy = "SHORTCUT_BUSY";
inline constexpr std::string_view kShortcutUnavailable = "SHORTCUT_UNAVAILABLE";
inline constexpr std::string_view kAutostartFailed = "AUTOSTART_FAILED";
inline constexpr std::string_view kNotificationFailed = "NOTIFICATION_FAILED";
inline constexpr std::string_view kNoProcess = "NO_PROCESS";
inline constexpr std::string_view kNoProcessList = "NO_PROCESS_LIST";

// The embedded front end: a path with no asset, an asset that does not decompress.
inline constexpr std::string_view kAssetNotFound = "ASSET_NOT_FOUND";
inline constexpr std::string_view kAssetDecodeFailed = "ASSET_DECODE_FAILED";

// Handing a second start's arguments to the running instance.
inline constexpr std::string_view kInstanceUnreachable = "INSTANCE_UNREACHABLE";
inline constexpr std::string_view kInstanceUntrusted = "INSTANCE_UNTRUSTED";

// The program's own settings: version numbers and permission patterns.
inline constexpr std::string_view kInvalidVersion = "INVALID_VERSION";
inline constexpr std::string_view kInvalidPattern = "INVALID_PATTERN";

}  // namespace qorvex::error_code
