/*
 * Loads the settings page's options from the preferences, creates the single file list model, and
 * writes the options back in StoreOptions.
 */
#include "wizard/wizard_state.h"

#include "core/support_files.h"
#include "wizard/preferences.h"
#include "wizard/widgets/file_list_model.h"

WizardState::WizardState()
    : supportFilePaths(core::SupportFilePaths()), files_(std::make_unique<FileListModel>())
{
    options.backup = prefs::ReadBool(prefs::Key::Backup);
    options.keepFileTime = prefs::ReadBool(prefs::Key::NoChangeFileTime);
    options.skipReadOnly = prefs::ReadBool(prefs::Key::SkipReadOnly);
    // The language is read and stored here, but EngineOptions does not pass it on.
    options.language = prefs::ReadInt(prefs::Key::Language);
}

WizardState::~WizardState() = default;

engine::ConvertOptions WizardState::EngineOptions() const
{
    engine::ConvertOptions engineOptions;
    // Each switch becomes 1 or 0; for example, backup true gives 1.
    engineOptions.backup = options.backup ? 1 : 0;
    engineOptions.keepFileTime = options.keepFileTime ? 1 : 0;
    engineOptions.skipReadOnly = options.skipReadOnly ? 1 : 0;
    return engineOptions;
}

int WizardState::CodePagePreference()
{
    return prefs::ReadInt(prefs::Key::CodePage);
}

void WizardState::StoreOptions() const
{
    prefs::WriteBool(prefs::Key::Backup, options.backup);
    prefs::WriteBool(prefs::Key::NoChangeFileTime, options.keepFileTime);
    prefs::WriteBool(prefs::Key::SkipReadOnly, options.skipReadOnly);
    prefs::WriteInt(prefs::Key::Language, options.language);
}
