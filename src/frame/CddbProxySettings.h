#pragma once

#include "frame/CddbClient.h"

class QSettings;

namespace tarvex {

class SecretStore;

// Keeps the user's CDDB settings for later starts: the server, the submission address, the
// music browser's address, the proxy name, port and client name in the settings store, the
// proxy password only in the user's keyring.
class CddbProxySettings {
public:
    CddbProxySettings(QSettings& settings, SecretStore& keyring);

    // What an earlier start kept. The password is empty when no keyring answers.
    CddbLookupOptions load();

    // Returns false when not everything could be kept: the settings store failed, or no
    // keyring took the password (the caller's copy then serves this session only).
    bool save(const CddbLookupOptions& options);

private:
    QSettings& settings_;
    SecretStore& keyring_;
};

} // namespace tarvex
