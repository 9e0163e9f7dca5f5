// What the window remembers between runs: the engine, every option, the tool and output folders,
// whether the more options are shown, the window's place and size, and the files chosen last.
// Options are kept under the command line's names for them, and choices under the names of the
// choices ("json-hash"), so a settings file reads like the command that would make the same sheet.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QToolButton>
#include <iterator>

#include "Main.h"
#include "OptionControls.h"

namespace {

// The organisation and program names give the settings file its place
// (~/.config/Tessary/tessary.conf), whatever program shows the window.
const char* const SettingsOrganization = "Tessary";
const char* const SettingsApplication = "tessary";

QString KeyOf(TChoiceOption Option) { return QString::fromStdString(OptionKey(ChoiceOptionEntry(Option).Names)); }
QString KeyOf(TNumberOption Option) { return QString::fromStdString(OptionKey(NumberOptionEntry(Option).Names)); }

// The window's own choice of what decides the grid, under a name of its own.
const char* const GridChoiceNames[] = {"column-box", "auto", "columns", "rows"};

// Out-of-range numbers from an edited file are clamped by the spin boxes.
void LoadNumber(const QSettings& Settings, const QString& Key, QSpinBox* Box) {
  Box->setValue(Settings.value(Key, Box->value()).toInt());
}

void LoadChoice(const QSettings& Settings, TChoiceOption Option, QComboBox* Box) {
  if (Settings.contains(KeyOf(Option)))
    SelectChoiceNamed(Box, Option, Settings.value(KeyOf(Option)).toString());
}

} // namespace

void TMainForm::LoadSettings() {
  QSettings Settings(SettingsOrganization, SettingsApplication);
  LoadChoice(Settings, TChoiceOption::Engine, EngineComboBox);
  // Files of earlier versions named the engines in words of their own.
  if (Settings.value("engine").toString() == QLatin1String("imagemagick"))
    SelectEngine(TSheetEngine::ImageMagick);
  LoadNumber(Settings, KeyOf(TNumberOption::Columns), ColSpinBox);
  LoadNumber(Settings, KeyOf(TNumberOption::Spacing), SpacingSpinBox);
  LoadNumber(Settings, KeyOf(TNumberOption::Margin), MarginSpinBox);
  FramesEdit->setText(Settings.value("frames").toString());
  // A first-time user gets the data with the sheet; the format chosen last is kept.
  DataCheckBox->setChecked(Settings.value("data", true).toBool());
  SelectChoiceNamed(DataFormatComboBox, TChoiceOption::DataFormat,
                    Settings.value(KeyOf(TChoiceOption::DataFormat), Settings.value("dataFormat")).toString());
  OutputFolderEdit->setText(Settings.value("outputFolder").toString());

  LoadChoice(Settings, TChoiceOption::SheetType, SheetTypeComboBox);
  const QString Grid = Settings.value("grid").toString();
  for (int Index = 0; Index < int(std::size(GridChoiceNames)); ++Index)
    if (Grid == QLatin1String(GridChoiceNames[Index]))
      GridComboBox->setCurrentIndex(GridComboBox->findData(Index));
  UpdateOptionStates(); // the count's range follows the grid choice
  LoadNumber(Settings, QStringLiteral("grid-count"), GridCountSpinBox);
  LoadNumber(Settings, KeyOf(TNumberOption::MaxSize), MaxSizeSpinBox);
  PowerOfTwoCheckBox->setChecked(Settings.value("pot", false).toBool());
  LoadNumber(Settings, KeyOf(TNumberOption::Scale), ScaleSpinBox);
  LoadNumber(Settings, KeyOf(TNumberOption::Extrude), ExtrudeSpinBox);
  TrimCheckBox->setChecked(Settings.value("trim", false).toBool());
  MergeDuplicatesCheckBox->setChecked(Settings.value("merge-duplicates", false).toBool());
  AtlasCheckBox->setChecked(Settings.value("atlas", false).toBool());
  LoadChoice(Settings, TChoiceOption::Format, FormatComboBox);
  LoadChoice(Settings, TChoiceOption::ColorMode, ColorModeComboBox);
  LoadChoice(Settings, TChoiceOption::Compression, CompressionComboBox);
  FrameNamesEdit->setText(Settings.value("filename-format").toString());
  LoadNumber(Settings, KeyOf(TNumberOption::HtmlZoom), HtmlZoomSpinBox);
  LoadChoice(Settings, TChoiceOption::Compose, ComposeComboBox);
  StrictCheckBox->setChecked(Settings.value("strict", false).toBool());
  LoadNumber(Settings, KeyOf(TNumberOption::MaxPixels), MaxPixelsSpinBox);
  LoadNumber(Settings, KeyOf(TNumberOption::Delay), DelaySpinBox);

  if (const QString ToolFolder = Settings.value("toolFolder").toString(); !ToolFolder.isEmpty())
    ImageMagickPathEdit->setText(ToolFolder);
  if (const QByteArray Geometry = Settings.value("geometry").toByteArray(); !Geometry.isEmpty())
    restoreGeometry(Geometry);
  // After the geometry, which was saved with the section as it was.
  if (Settings.value("moreOptions", false).toBool()) {
    const QSize Saved = size();
    ShowMoreOptions(true);
    resize(Saved.expandedTo(minimumSize()));
  }
  FRecentFiles = Settings.value("recentFiles").toStringList();
  FillRecentMenu();
}

void TMainForm::SaveSettings() const {
  QSettings Settings(SettingsOrganization, SettingsApplication);
  Settings.setValue(KeyOf(TChoiceOption::Engine), SelectedChoiceName(EngineComboBox, TChoiceOption::Engine));
  Settings.setValue(KeyOf(TNumberOption::Columns), ColSpinBox->value());
  Settings.setValue(KeyOf(TNumberOption::Spacing), SpacingSpinBox->value());
  Settings.setValue(KeyOf(TNumberOption::Margin), MarginSpinBox->value());
  Settings.setValue("frames", FramesEdit->text());
  Settings.setValue("data", DataCheckBox->isChecked());
  Settings.setValue(KeyOf(TChoiceOption::DataFormat),
                    SelectedChoiceName(DataFormatComboBox, TChoiceOption::DataFormat));
  Settings.remove("dataFormat");
  Settings.setValue("outputFolder", OutputFolderEdit->text());

  Settings.setValue(KeyOf(TChoiceOption::SheetType), SelectedChoiceName(SheetTypeComboBox, TChoiceOption::SheetType));
  Settings.setValue("grid", QLatin1String(GridChoiceNames[int(SelectedGrid())]));
  Settings.setValue("grid-count", GridCountSpinBox->value());
  Settings.setValue(KeyOf(TNumberOption::MaxSize), MaxSizeSpinBox->value());
  Settings.setValue("pot", PowerOfTwoCheckBox->isChecked());
  Settings.setValue(KeyOf(TNumberOption::Scale), ScaleSpinBox->value());
  Settings.setValue(KeyOf(TNumberOption::Extrude), ExtrudeSpinBox->value());
  Settings.setValue("trim", TrimCheckBox->isChecked());
  Settings.setValue("merge-duplicates", MergeDuplicatesCheckBox->isChecked());
  Settings.setValue("atlas", AtlasCheckBox->isChecked());
  Settings.setValue(KeyOf(TChoiceOption::Format), SelectedChoiceName(FormatComboBox, TChoiceOption::Format));
  Settings.setValue(KeyOf(TChoiceOption::ColorMode), SelectedChoiceName(ColorModeComboBox, TChoiceOption::ColorMode));
  Settings.setValue(KeyOf(TChoiceOption::Compression),
                    SelectedChoiceName(CompressionComboBox, TChoiceOption::Compression));
  Settings.setValue("filename-format", FrameNamesEdit->text());
  Settings.setValue(KeyOf(TNumberOption::HtmlZoom), HtmlZoomSpinBox->value());
  Settings.setValue(KeyOf(TChoiceOption::Compose), SelectedChoiceName(ComposeComboBox, TChoiceOption::Compose));
  Settings.setValue("strict", StrictCheckBox->isChecked());
  Settings.setValue(KeyOf(TNumberOption::MaxPixels), MaxPixelsSpinBox->value());
  Settings.setValue(KeyOf(TNumberOption::Delay), DelaySpinBox->value());

  Settings.setValue("toolFolder", ImageMagickPathEdit->text());
  Settings.setValue("geometry", saveGeometry());
  Settings.setValue("moreOptions", MoreOptionsButton->isChecked());
  Settings.setValue("recentFiles", FRecentFiles);
}
