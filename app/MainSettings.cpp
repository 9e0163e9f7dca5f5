// What the window remembers between runs: the engine, the options, the tool and output
// folders, the window's place and size, and the files chosen last.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <utility>

#include "Main.h"

namespace {

// The organisation and program names give the settings file its place
// (~/.config/Tessary/tessary.conf), whatever program shows the window.
const char* const SettingsOrganization = "Tessary";
const char* const SettingsApplication = "tessary";

const char* EngineName(TSheetEngine Engine) {
  return Engine == TSheetEngine::ImageMagick ? "imagemagick" : "builtin";
}

// The data formats under the command line's names for them.
const std::pair<TSheetDataFormat, const char*> DataFormatNames[] = {{TSheetDataFormat::JsonArray, "json-array"},
                                                                    {TSheetDataFormat::JsonHash, "json-hash"},
                                                                    {TSheetDataFormat::Godot, "godot"},
                                                                    {TSheetDataFormat::Css, "css"}};

const char* DataFormatName(TSheetDataFormat Format) {
  for (const auto& [Known, Name] : DataFormatNames)
    if (Known == Format)
      return Name;
  return DataFormatNames[0].second;
}

TSheetDataFormat DataFormatNamed(const QString& Name) {
  for (const auto& [Format, Known] : DataFormatNames)
    if (Name == QLatin1String(Known))
      return Format;
  return TSheetDataFormat::JsonArray; // missing or unknown: the command line's default
}

} // namespace

void TMainForm::LoadSettings() {
  QSettings Settings(SettingsOrganization, SettingsApplication);
  if (Settings.value("engine").toString() == QLatin1String(EngineName(TSheetEngine::ImageMagick)))
    SelectEngine(TSheetEngine::ImageMagick);
  else
    SelectEngine(TSheetEngine::BuiltIn);
  // Out-of-range numbers from an edited file are clamped by the spin boxes.
  ColSpinBox->setValue(Settings.value("columns", ColSpinBox->value()).toInt());
  SpacingSpinBox->setValue(Settings.value("spacing", 0).toInt());
  MarginSpinBox->setValue(Settings.value("margin", 0).toInt());
  FramesEdit->setText(Settings.value("frames").toString());
  DataCheckBox->setChecked(Settings.value("data", false).toBool());
  DataFormatComboBox->setCurrentIndex(
      DataFormatComboBox->findData(int(DataFormatNamed(Settings.value("dataFormat").toString()))));
  OutputFolderEdit->setText(Settings.value("outputFolder").toString());
  if (const QString ToolFolder = Settings.value("toolFolder").toString(); !ToolFolder.isEmpty())
    ImageMagickPathEdit->setText(ToolFolder);
  if (const QByteArray Geometry = Settings.value("geometry").toByteArray(); !Geometry.isEmpty())
    restoreGeometry(Geometry);
  FRecentFiles = Settings.value("recentFiles").toStringList();
  FillRecentMenu();
}

void TMainForm::SaveSettings() const {
  QSettings Settings(SettingsOrganization, SettingsApplication);
  Settings.setValue("engine", QLatin1String(EngineName(SelectedEngine())));
  Settings.setValue("columns", ColSpinBox->value());
  Settings.setValue("spacing", SpacingSpinBox->value());
  Settings.setValue("margin", MarginSpinBox->value());
  Settings.setValue("frames", FramesEdit->text());
  Settings.setValue("data", DataCheckBox->isChecked());
  Settings.setValue("dataFormat", QLatin1String(DataFormatName(
                                      static_cast<TSheetDataFormat>(DataFormatComboBox->currentData().toInt()))));
  Settings.setValue("outputFolder", OutputFolderEdit->text());
  Settings.setValue("toolFolder", ImageMagickPathEdit->text());
  Settings.setValue("geometry", saveGeometry());
  Settings.setValue("recentFiles", FRecentFiles);
}
