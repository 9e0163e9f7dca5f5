// The built-in engine's less common options, in a section under "More options" that opens on
// demand, so the first screen stays as calm as the original window: the grid's shape beyond the
// column box, packing, merging, scaling, extrusion, size limits, PNG encoding, frame names, the
// page's zoom and how frames are composed. Items, ranges and tooltips come from the option tables.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include "FrameSequence.h"
#include "Main.h"
#include "OptionControls.h"

namespace {

template <class TControl> TControl* Named(TControl* Control, const char* Name) {
  Control->setObjectName(QString::fromLatin1(Name));
  return Control;
}

QCheckBox* OptionCheckBox(const QString& Text, const QString& ToolTip, QWidget* Parent, const char* Name) {
  auto* Box = Named(new QCheckBox(Text, Parent), Name);
  Box->setToolTip(ToolTip);
  return Box;
}

constexpr int NarrowestControl = 60;

} // namespace

QWidget* TMainForm::CreateMoreOptionsButton(QWidget* Parent) {
  MoreOptionsButton = Named(new QToolButton(Parent), "MoreOptionsButton");
  MoreOptionsButton->setText(QStringLiteral("More optio&ns"));
  MoreOptionsButton->setToolTip(QStringLiteral("Show or hide the less common options of the built-in engine."));
  MoreOptionsButton->setCheckable(true);
  MoreOptionsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  MoreOptionsButton->setArrowType(Qt::RightArrow);
  MoreOptionsButton->setAutoRaise(true);
  MoreOptionsButton->setFocusPolicy(Qt::StrongFocus);
  return MoreOptionsButton;
}

QWidget* TMainForm::CreateMoreOptions(QWidget* Parent) {
  MoreOptionsPanel = Named(new QWidget(Parent), "MoreOptionsPanel");
  auto* Grid = new QGridLayout(MoreOptionsPanel);
  Grid->setContentsMargins(0, 0, 0, 0);
  Grid->setVerticalSpacing(4);
  int Row = 0;
  auto AddPair = [&](const QString& Caption, QWidget* Control, int Column) {
    auto* Label = new QLabel(Caption, MoreOptionsPanel);
    Label->setBuddy(Control);
    Grid->addWidget(Label, Row, Column, Qt::AlignRight);
    Grid->addWidget(Control, Row, Column + 1);
  };

  SheetTypeComboBox = ChoiceComboBox(TChoiceOption::SheetType, MoreOptionsPanel, "SheetTypeComboBox");
  AddPair(QStringLiteral("S&heet :"), SheetTypeComboBox, 0);
  // The column box above holds 1 to 30; the table's whole range, rows and the most nearly square
  // grid are chosen here instead.
  GridComboBox = Named(new QComboBox(MoreOptionsPanel), "GridComboBox");
  GridComboBox->addItem(QStringLiteral("Column box"), int(TGridChoice::ColumnBox));
  GridComboBox->addItem(QStringLiteral("Auto columns"), int(TGridChoice::Auto));
  GridComboBox->addItem(QStringLiteral("Columns"), int(TGridChoice::Columns));
  GridComboBox->addItem(QStringLiteral("Rows"), int(TGridChoice::Rows));
  GridComboBox->setItemData(0, QStringLiteral("The column count of the Column box above."), Qt::ToolTipRole);
  GridComboBox->setItemData(1, QStringLiteral("The columns that make the sheet most nearly square."),
                            Qt::ToolTipRole);
  GridComboBox->setItemData(2, QStringLiteral("Any column count, beyond the 30 of the Column box."),
                            Qt::ToolTipRole);
  GridComboBox->setItemData(3, QStringLiteral("A row count instead of a column count."), Qt::ToolTipRole);
  GridComboBox->setToolTip(QStringLiteral("What decides the grid's columns."));
  GridCountSpinBox = NumberSpinBox(TNumberOption::Columns, MoreOptionsPanel, "GridCountSpinBox");
  auto* GridRow = new QHBoxLayout;
  GridRow->addWidget(GridComboBox, 1);
  GridRow->addWidget(GridCountSpinBox, 1);
  auto* GridLabel = new QLabel(QStringLiteral("&Grid :"), MoreOptionsPanel);
  GridLabel->setBuddy(GridComboBox);
  Grid->addWidget(GridLabel, Row, 2, Qt::AlignRight);
  Grid->addLayout(GridRow, Row, 3);
  ++Row;

  MaxSizeSpinBox = NumberSpinBox(TNumberOption::MaxSize, MoreOptionsPanel, "MaxSizeSpinBox", QStringLiteral("none"));
  MaxSizeSpinBox->setSuffix(QStringLiteral(" px"));
  AddPair(QStringLiteral("Ma&x size :"), MaxSizeSpinBox, 0);
  PowerOfTwoCheckBox = OptionCheckBox(QStringLiteral("Power of t&wo"),
                                      QStringLiteral("Round the sheet's sides up to powers of two."),
                                      MoreOptionsPanel, "PowerOfTwoCheckBox");
  Grid->addWidget(PowerOfTwoCheckBox, Row, 3);
  ++Row;

  ScaleSpinBox = NumberSpinBox(TNumberOption::Scale, MoreOptionsPanel, "ScaleSpinBox");
  ScaleSpinBox->setSuffix(QStringLiteral(" x"));
  AddPair(QStringLiteral("Sc&ale :"), ScaleSpinBox, 0);
  ExtrudeSpinBox = NumberSpinBox(TNumberOption::Extrude, MoreOptionsPanel, "ExtrudeSpinBox");
  ExtrudeSpinBox->setSuffix(QStringLiteral(" px"));
  AddPair(QStringLiteral("Extrude :"), ExtrudeSpinBox, 2);
  ++Row;

  TrimCheckBox = OptionCheckBox(QStringLiteral("&Trim"),
                                QStringLiteral("Cut the transparent border that every frame shares."),
                                MoreOptionsPanel, "TrimCheckBox");
  Grid->addWidget(TrimCheckBox, Row, 1);
  MergeDuplicatesCheckBox = OptionCheckBox(QStringLiteral("Merge duplicates"),
                                           QStringLiteral("Store identical frames once; the data points every "
                                                          "repeat at the same place."),
                                           MoreOptionsPanel, "MergeDuplicatesCheckBox");
  Grid->addWidget(MergeDuplicatesCheckBox, Row, 3);
  ++Row;

  FormatComboBox = ChoiceComboBox(TChoiceOption::Format, MoreOptionsPanel, "FormatComboBox");
  AddPair(QStringLiteral("Image format :"), FormatComboBox, 0);
  ++Row;

  ColorModeComboBox = ChoiceComboBox(TChoiceOption::ColorMode, MoreOptionsPanel, "ColorModeComboBox");
  AddPair(QStringLiteral("Colours :"), ColorModeComboBox, 0);
  CompressionComboBox = ChoiceComboBox(TChoiceOption::Compression, MoreOptionsPanel, "CompressionComboBox");
  AddPair(QStringLiteral("Compression :"), CompressionComboBox, 2);
  ++Row;

  FrameNamesEdit = Named(new QLineEdit(MoreOptionsPanel), "FrameNamesEdit");
  FrameNamesEdit->setPlaceholderText(QStringLiteral("as the format names them"));
  FrameNamesEdit->setToolTip(QStringLiteral("How the Phaser and PixiJS data name the frames, e.g. "
                                            "{title}_{frame000}.{extension}."));
  AddPair(QStringLiteral("Frame names :"), FrameNamesEdit, 0);
  HtmlZoomSpinBox = NumberSpinBox(TNumberOption::HtmlZoom, MoreOptionsPanel, "HtmlZoomSpinBox");
  HtmlZoomSpinBox->setSuffix(QStringLiteral(" x"));
  // The table's help names the command line's switch for the page, which here comes with the CSS.
  HtmlZoomSpinBox->setToolTip(QStringLiteral("The page shows the animation this many times its size."));
  AddPair(QStringLiteral("Page &zoom :"), HtmlZoomSpinBox, 2);
  ++Row;

  ComposeComboBox = ChoiceComboBox(TChoiceOption::Compose, MoreOptionsPanel, "ComposeComboBox");
  AddPair(QStringLiteral("Compose :"), ComposeComboBox, 0);
  StrictCheckBox = OptionCheckBox(QStringLiteral("Strict"),
                                  QStringLiteral("Fail when a frame is dropped or cut short, instead of warning."),
                                  MoreOptionsPanel, "StrictCheckBox");
  Grid->addWidget(StrictCheckBox, Row, 3);
  ++Row;

  MaxPixelsSpinBox = NumberSpinBox(TNumberOption::MaxPixels, MoreOptionsPanel, "MaxPixelsSpinBox");
  MaxPixelsSpinBox->setGroupSeparatorShown(true);
  // The table's help is the command line's, where the option also lifts a check the window never makes.
  MaxPixelsSpinBox->setToolTip(QStringLiteral("The largest image, canvas or sheet, in pixels, that is read or "
                                              "written."));
  AddPair(QStringLiteral("Pixel limit :"), MaxPixelsSpinBox, 0);
  DelaySpinBox = NumberSpinBox(TNumberOption::Delay, MoreOptionsPanel, "DelaySpinBox",
                               QStringLiteral("%1 ms").arg(DefaultSequenceDelayMs));
  DelaySpinBox->setSuffix(QStringLiteral(" ms"));
  // The table's help speaks of the command line's patterns; here a folder is dropped.
  DelaySpinBox->setToolTip(QStringLiteral("How long each frame of a folder of still images is shown; animation "
                                          "files keep their own delays."));
  AddPair(QStringLiteral("Frame dela&y :"), DelaySpinBox, 2);

  Grid->setColumnStretch(1, 1);
  Grid->setColumnStretch(3, 1);
  // The section must fit the window's narrowest width: the controls may be narrower than their
  // longest choice or largest number, which scroll into view.
  for (QComboBox* Box : MoreOptionsPanel->findChildren<QComboBox*>()) {
    Box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Box->setMinimumContentsLength(4);
  }
  for (QAbstractSpinBox* Box : MoreOptionsPanel->findChildren<QAbstractSpinBox*>())
    Box->setMinimumWidth(NarrowestControl);
  FrameNamesEdit->setMinimumWidth(NarrowestControl);
  MoreOptionsPanel->hide();
  return MoreOptionsPanel;
}

void TMainForm::ConnectMoreOptions() {
  connect(MoreOptionsButton, &QToolButton::toggled, this, [this](bool Open) { ShowMoreOptions(Open); });
  for (QComboBox* Box : {SheetTypeComboBox, GridComboBox, DataFormatComboBox})
    connect(Box, &QComboBox::currentIndexChanged, this, [this] { UpdateOptionStates(); });
  connect(AtlasCheckBox, &QCheckBox::toggled, this, [this] { UpdateOptionStates(); });
}

bool TMainForm::AtlasChosen() const { return FBatch.size() > 1 && AtlasCheckBox->isChecked(); }

TGridChoice TMainForm::SelectedGrid() const { return static_cast<TGridChoice>(GridComboBox->currentData().toInt()); }

// Controls are enabled only where they change the sheet: the grid's shape for a grid, frame
// names for the data formats that name frames, the page's zoom for a page.
void TMainForm::UpdateOptionStates() {
  const bool Packed = SheetTypeComboBox->currentData().toInt() == int(TSheetType::Packed);
  const TGridChoice Grid = SelectedGrid();
  GridComboBox->setEnabled(!Packed);
  GridCountSpinBox->setEnabled(!Packed && (Grid == TGridChoice::Columns || Grid == TGridChoice::Rows));
  const TNumberOptionEntry& Count =
      NumberOptionEntry(Grid == TGridChoice::Rows ? TNumberOption::Rows : TNumberOption::Columns);
  GridCountSpinBox->setRange(Count.Min, Count.Max);
  // The window keeps the columns asked for, even beyond the frames, unlike the table's help says.
  GridCountSpinBox->setToolTip(Grid == TGridChoice::Rows ? WindowHelp(Count.Help)
                                                         : QStringLiteral("Cells per row, 1 to %1.").arg(Count.Max));
  // The column box also serves ImageMagick, whichever grid the built-in engine is given.
  ColSpinBox->setEnabled(SelectedEngine() == TSheetEngine::ImageMagick ||
                         (!Packed && Grid == TGridChoice::ColumnBox));
  const auto Format = static_cast<TSheetDataFormat>(DataFormatComboBox->currentData().toInt());
  const bool Data = DataCheckBox->isChecked();
  FrameNamesEdit->setEnabled(Data && SheetDataTakesFrameNames(Format));
  HtmlZoomSpinBox->setEnabled(Data && Format == TSheetDataFormat::Css);
  // An atlas takes every frame of every file as it is: the frame list and the shared trim are
  // the sheet of one file's.
  AtlasCheckBox->setEnabled(FBatch.size() > 1);
  FramesEdit->setEnabled(!AtlasChosen());
  TrimCheckBox->setEnabled(!AtlasChosen());
}
