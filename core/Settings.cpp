// The collector's settings and the list of them.
#include "core/Settings.h"

#include "core/Rows.h"

TSettings Owned(const TSettings& settings)
{
    TSettings copy = settings;
    // Only the text settings are replaced by owned copies; switches and integers are plain values
    // already copied.
    for (const TSettingField& field : SettingFields()) {
        if (const auto* text = std::get_if<QByteArray TSettings::*>(&field.Member))
            copy.** text = Owned(settings.**text);
    }
    return copy;
}

TExportMode ExportModeOf(const TSettings& settings)
{
    // Off whenever export is disabled, whatever ExportDetailed says.
    if (!settings.ExportEnabled)
        return TExportMode::Off;
    return settings.ExportDetailed ? TExportMode::Detailed : TExportMode::Compressed;
}
