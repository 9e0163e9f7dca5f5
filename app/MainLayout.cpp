// The main window's controls, their places and their fixed settings, built in one place.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Controls.h"
#include "ImageMagickTool.h"
#include "KivImageAnimation.h"
#include "Main.h"
#include "OptionControls.h"

namespace {

// The narrowest the window may be. CreateLayout and ShowMoreOptions both widen the layout's
// minimum size hint to at least this width, and never narrow it.
constexpr int ClientWidth = 420;
constexpr int ClientHeight = 542;
// The window opens larger than the original layout, for the preview's sake.
constexpr int OpeningWidth = 480;
// These are lower bounds, not a fixed size. CreateLayout resizes to the minimum size expanded to
// them, so a minimum of 420×800 opens the window at 480×800.
constexpr int OpeningHeight = 770;
// The drop area's gradient goes from this gray to white, in the order TGradientRectangle is given
// them.
const QColor LightGray(0xD3, 0xD3, 0xD3);

// Gives each control its member's name as its Qt object name, so QObject::findChild can find it.
// It returns the same pointer, so creating, naming and storing a control fit in one expression.
template <class TControl> TControl* Named(TControl* Control, const char* Name) {
  Control->setObjectName(QString::fromLatin1(Name));
  return Control;
}

// Takes the font by value, so the caller's font is left alone. Setting the size in pixels rather
// than points keeps the fixed control widths below matched to the text.
QFont FontOfSize(QFont Font, int PixelSize) {
  Font.setPixelSize(PixelSize);
  return Font;
}

// The icon at every drawn size: the SVG needs Qt's SVG plugin, which may not be installed.
QIcon ProgramIcon() {
  QIcon Icon;
  // Each size gets its own PNG. Qt draws the nearest added size wherever the icon appears, such as
  // the title bar or the taskbar.
  for (int Size : {16, 24, 32, 48, 64, 128, 256})
    Icon.addFile(QStringLiteral(":/icons/tessary-%1.png").arg(Size), QSize(Size, Size));
  return Icon;
}

} // namespace

// Builds every control top to bottom in one vertical layout. Later steps such as SetTabOrder and
// the event connections dereference the member pointers, which stay null until this has run. In
// that layout, the drop area gets stretch 5 and the log gets stretch 2, so extra height is shared
// between them 5 to 2.
void TMainForm::CreateLayout() {
  setWindowTitle(QStringLiteral("Tessary by Orvel"));
  setWindowIcon(ProgramIcon());
  // The control widths below were laid out for 12-pixel text; only the titles are larger.
  setFont(FontOfSize(font(), 12));
  // With no margins and no spacing, the toolbar and the drop area reach the window's edges.
  auto* Root = new QVBoxLayout(this);
  Root->setContentsMargins(0, 0, 0, 0);
  Root->setSpacing(0);

  ToolBar1 = Named(new QToolBar(this), "ToolBar1");
  ToolBar1->setFixedHeight(40);
  Label1 = Named(new QLabel(QStringLiteral("GIF Animated to PNG"), ToolBar1), "Label1");
  Label1->setFont(FontOfSize(Label1->font(), 16));
  Label1->setAlignment(Qt::AlignCenter);
  // The expanding title takes the toolbar's free width, which pushes RecentButton to the right
  // end.
  Label1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  ToolBar1->addWidget(Label1);
  RecentButton = Named(new QToolButton(ToolBar1), "RecentButton");
  RecentButton->setText(QStringLiteral("Re&cent"));
  RecentButton->setToolTip(QStringLiteral("Open a file chosen before."));
  // With InstantPopup, a click opens the menu at once, with no separate arrow. The menu is
  // parented to the button, so it is destroyed with the button.
  RecentButton->setPopupMode(QToolButton::InstantPopup);
  RecentMenu = Named(new QMenu(RecentButton), "RecentMenu");
  RecentButton->setMenu(RecentMenu);
  ToolBar1->addWidget(RecentButton);
  Root->addWidget(ToolBar1);

  // The drop area: gradient background, dashed frame, checkerboard, preview on top.
  SrcImageLayout = Named(new QWidget(this), "SrcImageLayout");
  // Keeps the drop area usable when the options section opens and other rows take the height.
  SrcImageLayout->setMinimumHeight(220);
  auto* SrcLayout = new QVBoxLayout(SrcImageLayout);
  SrcLayout->setContentsMargins(0, 0, 0, 0);
  BackRectangle = Named(new TGradientRectangle(LightGray, Qt::white, SrcImageLayout), "BackRectangle");
  SrcLayout->addWidget(BackRectangle);
  auto* BackLayout = new QVBoxLayout(BackRectangle);
  BackLayout->setContentsMargins(0, 0, 0, 0);
  BackLayout->setSpacing(0);
  auto* IconMargins = new QVBoxLayout;
  IconMargins->setContentsMargins(10, 10, 10, 0);
  IconRectangle = Named(new TDashedRectangle(Qt::gray, 5, 10, BackRectangle), "IconRectangle");
  IconMargins->addWidget(IconRectangle);
  // Stretch 1 gives the dashed frame all the height the two captions below it leave.
  BackLayout->addLayout(IconMargins, 1);
  DocLabel = Named(new QLabel(QStringLiteral("Drag GIF image or click to choose GIF image"),
                              BackRectangle), "DocLabel");
  DocLabel->setFont(FontOfSize(DocLabel->font(), 16));
  DocLabel->setAlignment(Qt::AlignCenter);
  // The caption's height is fixed; only the dashed frame above it grows with the window.
  DocLabel->setFixedHeight(30);
  DocLabel->setToolTip(QStringLiteral("GIF, animated PNG (APNG) and WebP files, one or several at a time."));
  BackLayout->addWidget(DocLabel);
  // The caption above is the program's own; the kinds of file it takes are named below it.
  DocKindsLabel = Named(new QLabel(QStringLiteral("GIF, animated PNG (APNG) or WebP, one file or several"),
                                   BackRectangle), "DocKindsLabel");
  DocKindsLabel->setAlignment(Qt::AlignCenter);
  DocKindsLabel->setStyleSheet(QStringLiteral("color: dimgray;"));
  DocKindsLabel->setContentsMargins(0, 0, 0, 4);
  BackLayout->addWidget(DocKindsLabel);

  // Both images fill the frame inside its padding; the preview is added last, so it is on top.
  auto* IconLayout = new QGridLayout(IconRectangle);
  IconLayout->setContentsMargins(8, 8, 8, 8);
  BackImage = Named(new TImageControl(IconRectangle), "BackImage");
  // BackImage is the tiled checkerboard. Both images share grid cell (0,0), so they overlap, and
  // IconImage, added later, is drawn over it.
  BackImage->SetWrapMode(TImageWrapMode::Tile);
  IconLayout->addWidget(BackImage, 0, 0);
  IconImage = Named(new TImageControl(IconRectangle), "IconImage");
  // IconImage takes the drops and keyboard focus. The drag handlers and IconImageClick are named
  // after it, and StrongFocus lets it be reached by both Tab and click.
  IconImage->setAcceptDrops(true);
  IconImage->setFocusPolicy(Qt::StrongFocus);
  IconImage->setToolTip(QStringLiteral("Drop GIF or animated PNG files here, or press Space to choose them."));
  IconLayout->addWidget(IconImage, 0, 0);
  Root->addWidget(SrcImageLayout, 5);
  Root->addWidget(CreatePreviewBar());

  // The animation is created as a child of IconImage and loops. SetPropertyName names the property
  // it animates.
  KivImageAnimation1 = Named(new TKivImageAnimation(IconImage), "KivImageAnimation1");
  KivImageAnimation1->SetDuration(1);
  KivImageAnimation1->SetLoop(true);
  KivImageAnimation1->SetPropertyName(QStringLiteral("bitmap"));

  // A line about the chosen file, with a busy bar while it loads.
  InfoLayout = Named(new QWidget(this), "InfoLayout");
  auto* InfoRow = new QHBoxLayout(InfoLayout);
  InfoRow->setContentsMargins(10, 2, 10, 2);
  LoadingIndicator = Named(new QProgressBar(InfoLayout), "LoadingIndicator");
  // A range of 0 to 0 makes Qt draw a busy bar. It stays hidden until a file is loading.
  LoadingIndicator->setRange(0, 0);
  LoadingIndicator->setFixedSize(60, 12);
  LoadingIndicator->setTextVisible(false);
  LoadingIndicator->hide();
  InfoRow->addWidget(LoadingIndicator);
  // One line whatever it says: a long name or a batch's count must not push the options down.
  InfoLabel = Named(new TOneLineLabel(InfoLayout), "InfoLabel");
  InfoLabel->setAlignment(Qt::AlignCenter);
  // With the Ignored horizontal policy, the text's width never raises the window's minimum width;
  // a long file name is cut instead.
  InfoLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  InfoRow->addWidget(InfoLabel, 1);
  Root->addWidget(InfoLayout);

  // Which engine makes the sheet: the built-in one in this process, or ImageMagick's two runs.
  EngineLayout = Named(new QWidget(this), "EngineLayout");
  EngineLayout->setFixedHeight(30);
  auto* EngineRow = new QHBoxLayout(EngineLayout);
  EngineRow->setContentsMargins(0, 4, 0, 0);
  EngineRow->setSpacing(0);
  EngineLabel = Named(new QLabel(QStringLiteral("&Engine :"), EngineLayout), "EngineLabel");
  // 52 pixels plus the 3 pixels of spacing below put the combo box at x 55. That is where
  // ColSpinBox starts in its row, so the two controls line up.
  EngineLabel->setFixedWidth(55 - 3);
  EngineLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  EngineRow->addWidget(EngineLabel);
  EngineRow->addSpacing(3);
  EngineComboBox = ChoiceComboBox(TChoiceOption::Engine, EngineLayout, "EngineComboBox");
  EngineComboBox->setFixedWidth(112);
  // The buddy lets the label's mnemonic (Alt+E) move focus to the combo box. The other labels
  // below are set up the same way.
  EngineLabel->setBuddy(EngineComboBox);
  EngineRow->addWidget(EngineComboBox);
  EngineRow->addStretch(1);
  Root->addWidget(EngineLayout);

  OptionLayout = Named(new QWidget(this), "OptionLayout");
  OptionLayout->setFixedHeight(42);
  auto* Options = new QHBoxLayout(OptionLayout);
  Options->setContentsMargins(0, 0, 0, 0);
  Options->setSpacing(0);
  ColLayout = Named(new QWidget(OptionLayout), "ColLayout");
  // ColLayout has no layout; its children are placed by setGeometry. The spin box spans x 55 to
  // 136 of its 141 pixels. Its label spans x −15 to 55 and is right-aligned, so the text sits
  // against the spin box.
  ColLayout->setFixedWidth(141);
  ColSpinBox = Named(new QSpinBox(ColLayout), "ColSpinBox");
  ColSpinBox->setGeometry(55, 10, 81, 22);
  // The original 1 to 30; larger counts, rows and "auto" are under More options.
  const TNumberOptionEntry& ColumnBounds = NumberOptionEntry(TNumberOption::Columns);
  ColSpinBox->setRange(ColumnBounds.WindowMin, ColumnBounds.WindowMax);
  // The column box starts at 3. CurrentSettings always copies it into ColumnValue, whatever grid
  // choice is made.
  ColSpinBox->setValue(3);
  // Its caption stands just left of the spin box.
  Label2 = Named(new QLabel(QStringLiteral("Co&lumn :"), ColLayout), "Label2");
  Label2->setGeometry(55 - 70, 10 + 2, 70, 17);
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label2->setBuddy(ColSpinBox);
  Options->addWidget(ColLayout);

  // Stretch 1 lets the path row take all the width the column box leaves, so the path edit widens
  // with the window.
  layoutSDKTransPath2 = Named(new QWidget(OptionLayout), "layoutSDKTransPath2");
  auto* PathRow = new QHBoxLayout(layoutSDKTransPath2);
  PathRow->setContentsMargins(0, 10, 0, 10);
  PathRow->setSpacing(0);
  ImageMagickPathLabel = Named(new QLabel(QStringLiteral("&ImageMagick Path :"), layoutSDKTransPath2),
                               "ImageMagickPathLabel");
  // 112 pixels wide, or as wide as its text needs where the desktop's font is wider.
  ImageMagickPathLabel->setMinimumWidth(112);
  ImageMagickPathLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  ImageMagickPathLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  PathRow->addWidget(ImageMagickPathLabel);
  PathRow->addSpacing(3);
  // The path starts at DefaultImageMagickFolder(). StartButtonClick writes it back with a trailing
  // path delimiter before each batch.
  ImageMagickPathEdit = Named(new QLineEdit(QString::fromStdString(DefaultImageMagickFolder()),
                                            layoutSDKTransPath2), "ImageMagickPathEdit");
  ImageMagickPathLabel->setBuddy(ImageMagickPathEdit);
  PathRow->addWidget(ImageMagickPathEdit, 1);
  PathRow->addSpacing(4);
  ImageMagickPathButton = Named(new QPushButton(QStringLiteral("..."), layoutSDKTransPath2),
                                "ImageMagickPathButton");
  ImageMagickPathButton->setFixedWidth(34);
  ImageMagickPathButton->setToolTip(QStringLiteral("Choose the folder of ImageMagick."));
  PathRow->addWidget(ImageMagickPathButton);
  PathRow->addSpacing(5);
  Options->addWidget(layoutSDKTransPath2, 1);
  Root->addWidget(OptionLayout);

  // The built-in engine's options, with the command line's meaning and defaults.
  BuiltInOptionsGroup = Named(new QGroupBox(QStringLiteral("Built-in options"), this), "BuiltInOptionsGroup");
  // Four columns: label, field, label, field. Columns 1 and 3 stretch equally, so the two fields
  // in a row share the width.
  auto* OptionsGrid = new QGridLayout(BuiltInOptionsGroup);
  OptionsGrid->setContentsMargins(8, 4, 8, 4);
  OptionsGrid->setVerticalSpacing(4);
  SpacingSpinBox = NumberSpinBox(TNumberOption::Spacing, BuiltInOptionsGroup, "SpacingSpinBox");
  SpacingSpinBox->setSuffix(QStringLiteral(" px"));
  MarginSpinBox = NumberSpinBox(TNumberOption::Margin, BuiltInOptionsGroup, "MarginSpinBox");
  MarginSpinBox->setSuffix(QStringLiteral(" px"));
  auto* SpacingLabel = new QLabel(QStringLiteral("S&pacing :"), BuiltInOptionsGroup);
  SpacingLabel->setBuddy(SpacingSpinBox);
  auto* MarginLabel = new QLabel(QStringLiteral("&Margin :"), BuiltInOptionsGroup);
  MarginLabel->setBuddy(MarginSpinBox);
  OptionsGrid->addWidget(SpacingLabel, 0, 0, Qt::AlignRight);
  OptionsGrid->addWidget(SpacingSpinBox, 0, 1);
  OptionsGrid->addWidget(MarginLabel, 0, 2, Qt::AlignRight);
  OptionsGrid->addWidget(MarginSpinBox, 0, 3);
  // CurrentSettings passes the trimmed text as Request.Frames, but only when no atlas is chosen;
  // an atlas ignores this field.
  FramesEdit = Named(new QLineEdit(BuiltInOptionsGroup), "FramesEdit");
  FramesEdit->setPlaceholderText(QStringLiteral("all, or e.g. 0-3,6"));
  FramesEdit->setToolTip(QStringLiteral("Frames to put on the sheet, counted from 0."));
  auto* FramesLabel = new QLabel(QStringLiteral("F&rames :"), BuiltInOptionsGroup);
  FramesLabel->setBuddy(FramesEdit);
  OptionsGrid->addWidget(FramesLabel, 1, 0, Qt::AlignRight);
  OptionsGrid->addWidget(FramesEdit, 1, 1);
  DataCheckBox = Named(new QCheckBox(QStringLiteral("&Data file"), BuiltInOptionsGroup), "DataCheckBox");
  DataCheckBox->setToolTip(QStringLiteral("Also write the frames' places and durations beside the sheet."));
  OptionsGrid->addWidget(DataCheckBox, 1, 2, Qt::AlignRight);
  DataFormatComboBox = ChoiceComboBox(TChoiceOption::DataFormat, BuiltInOptionsGroup, "DataFormatComboBox");
  DataFormatComboBox->setToolTip(QStringLiteral("The format of the data file."));
  // Starts disabled, matching DataCheckBox, which starts unchecked. In CurrentSettings, the CSS
  // choice also turns on WriteHtml.
  DataFormatComboBox->setEnabled(false);
  OptionsGrid->addWidget(DataFormatComboBox, 1, 3);
  // ChooseSheetFile passes the trimmed text to the workflow when it names a built-in sheet.
  // SuggestOutputFolder points the user here when the sheet's folder cannot be written to.
  OutputFolderEdit = Named(new QLineEdit(BuiltInOptionsGroup), "OutputFolderEdit");
  OutputFolderEdit->setPlaceholderText(QStringLiteral("beside the source"));
  OutputFolderButton = Named(new QPushButton(QStringLiteral("..."), BuiltInOptionsGroup), "OutputFolderButton");
  OutputFolderButton->setFixedWidth(34);
  OutputFolderButton->setToolTip(QStringLiteral("Choose the folder the sheets go to."));
  auto* OutputLabel = new QLabel(QStringLiteral("O&utput :"), BuiltInOptionsGroup);
  OutputLabel->setBuddy(OutputFolderEdit);
  auto* OutputRow = new QHBoxLayout;
  OutputRow->addWidget(OutputFolderEdit, 1);
  OutputRow->addWidget(OutputFolderButton);
  OptionsGrid->addWidget(OutputLabel, 2, 0, Qt::AlignRight);
  // Spans columns 1 to 3 of row 2, so the edit and its "..." button together are as wide as both
  // field columns.
  OptionsGrid->addLayout(OutputRow, 2, 1, 1, 3);
  OptionsGrid->addWidget(CreateMoreOptionsButton(BuiltInOptionsGroup), 3, 0, 1, 2, Qt::AlignLeft);
  // Several chosen files make a sheet each, or one atlas: the same two ways the command line's
  // sheet and atlas commands offer, in the same words.
  const TSheetCommandEntry& Atlas = SheetCommandEntry(true);
  // The caption and the help come from the same table entry as the command line's atlas command,
  // so both describe the choice in the same words.
  AtlasCheckBox = Named(new QCheckBox(QString::fromUtf8(Atlas.Label), BuiltInOptionsGroup), "AtlasCheckBox");
  AtlasCheckBox->setToolTip(QString::fromUtf8(Atlas.Help) + QStringLiteral(" For several chosen files."));
  // Starts disabled: with one file there is nothing to join, and AtlasChosen also needs several
  // files.
  AtlasCheckBox->setEnabled(false);
  OptionsGrid->addWidget(AtlasCheckBox, 3, 2, 1, 2, Qt::AlignRight);
  // Row 4 spans all four columns. ShowMoreOptions shows or hides this panel and resizes the window
  // to fit it.
  OptionsGrid->addWidget(CreateMoreOptions(BuiltInOptionsGroup), 4, 0, 1, 4);
  OptionsGrid->setColumnStretch(1, 1);
  OptionsGrid->setColumnStretch(3, 1);
  Root->addWidget(BuiltInOptionsGroup);

  DownloadImageMagickLabel = Named(new TClickableLabel(QStringLiteral("Download ImageMagick"), this),
                                   "DownloadImageMagickLabel");
  DownloadImageMagickLabel->setFixedHeight(17);
  DownloadImageMagickLabel->setAlignment(Qt::AlignCenter);
  QFont LinkFont = DownloadImageMagickLabel->font();
  LinkFont.setBold(true);
  DownloadImageMagickLabel->setFont(LinkFont);
  DownloadImageMagickLabel->setStyleSheet(QStringLiteral("color: blue;"));
  DownloadImageMagickLabel->setCursor(Qt::PointingHandCursor);
  Root->addWidget(DownloadImageMagickLabel);

  auto* StartMargins = new QVBoxLayout;
  StartMargins->setContentsMargins(5, 5, 5, 5);
  StartButton = Named(new QPushButton(QStringLiteral("&Start"), this), "StartButton");
  StartButton->setFixedHeight(40);
  // Starts disabled, before any file is chosen. While a conversion runs, SetConverting changes its
  // text to Cancel.
  StartButton->setEnabled(false);
  StartButton->setToolTip(QStringLiteral("Make the sheet (Enter or Ctrl+R); Esc cancels a running conversion."));
  StartMargins->addWidget(StartButton);
  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
  ProgressBar1->setFixedHeight(14);
  // Range 0 to 1 at value 0, with no text, is the same empty state SetConverting leaves at the
  // start and end of each batch.
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setEnabled(false);
  StartMargins->addWidget(ProgressBar1);
  auto* ResultRow = new QHBoxLayout;
  OpenSheetButton = Named(new QPushButton(QStringLiteral("&Open sheet"), this), "OpenSheetButton");
  // SetConverting enables these two buttons only after a batch that set FLastSheet.
  OpenSheetButton->setEnabled(false);
  ShowInFolderButton = Named(new QPushButton(QStringLiteral("Show in &folder"), this), "ShowInFolderButton");
  ShowInFolderButton->setEnabled(false);
  ResultRow->addWidget(OpenSheetButton);
  ResultRow->addWidget(ShowInFolderButton);
  // Offered after a sheet too large for many GPUs: sets a size limit that splits it.
  SplitSheetButton = Named(new QPushButton(this), "SplitSheetButton");
  SplitSheetButton->hide();
  ResultRow->addWidget(SplitSheetButton);
  StartMargins->addLayout(ResultRow);
  Root->addLayout(StartMargins);

  Memo1 = Named(new QPlainTextEdit(this), "Memo1");
  Memo1->setMinimumHeight(83);
  // The log is a record: it can be selected and copied but not edited, and Tab moves on.
  Memo1->setReadOnly(true);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setTabChangesFocus(true);
  // Stretch 2, against the drop area's 5, so the log grows more slowly than the preview.
  Root->addWidget(Memo1, 2);

  OpenDialog1 = Named(new QFileDialog(this), "OpenDialog1");
  OpenDialog1->setNameFilters({QStringLiteral("GIF, animated PNG and WebP (*.gif *.png *.apng *.webp)"),
                               QStringLiteral("GIF (*.gif)"), QStringLiteral("Animated PNG (*.png *.apng)"),
                               QStringLiteral("WebP (*.webp)"),
                               QStringLiteral("All files (*)")});
  OpenDialog1->setDefaultSuffix(QStringLiteral("gif"));
  // ExistingFiles lets several files be chosen at once, which fits the batch. The first name
  // filter, covering all three kinds, is the default.
  OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);

  // Everything stays visible at the smallest size; the window opens at least as large as the
  // original layout.
  setMinimumSize(minimumSizeHint().expandedTo(QSize(ClientWidth, 0)));
  resize(minimumSize().expandedTo(QSize(OpeningWidth, OpeningHeight)));
}

void TMainForm::SetTabOrder() {
  // Tab visits the controls in the array's order. RecentButton comes last even though it sits at
  // the top. Every control here must already exist, including those from CreatePreviewBar and
  // CreateMoreOptions.
  QWidget* Order[] = {IconImage,           PlayButton,            PreviousFrameButton, NextFrameButton,
                      ZoomComboBox,        BackgroundComboBox,    SourceViewButton,    SheetViewButton,
                      EngineComboBox,        ColSpinBox,         SpacingSpinBox,
                      MarginSpinBox,       FramesEdit,            DataCheckBox,       DataFormatComboBox,
                      OutputFolderEdit,    OutputFolderButton,    MoreOptionsButton,   SheetTypeComboBox,
                      GridComboBox,        GridCountSpinBox,      MaxSizeSpinBox,      PowerOfTwoCheckBox,
                      ScaleSpinBox,        ExtrudeSpinBox,        TrimCheckBox,        MergeDuplicatesCheckBox,
                      FormatComboBox,      ColorModeComboBox,   CompressionComboBox,   FrameNamesEdit,      HtmlZoomSpinBox,
                      ComposeComboBox,     StrictCheckBox,        MaxPixelsSpinBox,    DelaySpinBox,        ImageMagickPathEdit,
                      ImageMagickPathButton, StartButton,         OpenSheetButton,     ShowInFolderButton,
                      SplitSheetButton,    Memo1,
                      RecentButton};
  // Starting at 1 chains each control to the one before it, which builds the whole Tab order from
  // the neighbouring pairs.
  for (size_t Index = 1; Index < std::size(Order); ++Index)
    setTabOrder(Order[Index - 1], Order[Index]);
  // StrongFocus lets RecentButton take focus by both Tab and click, so the Tab chain can end on
  // it.
  RecentButton->setFocusPolicy(Qt::StrongFocus);
}

// Opening the section makes the window taller rather than squeezing the preview and the log.
void TMainForm::ShowMoreOptions(bool Open) {
  // Setting the check state keeps the button in step when the section is opened from code rather
  // than by a click. The arrow points down while the section is open.
  MoreOptionsButton->setChecked(Open);
  MoreOptionsButton->setArrowType(Open ? Qt::DownArrow : Qt::RightArrow);
  MoreOptionsPanel->setVisible(Open);
  // The layouts learn of the section's new state only when they next run; they must know now.
  BuiltInOptionsGroup->layout()->activate();
  layout()->activate();
  const QSize Needed = minimumSizeHint().expandedTo(QSize(ClientWidth, 0));
  // Grown is measured against the old minimum height, so it is read before setMinimumSize changes
  // it. With an old minimum of 560 and a new need of 760, the window grows by 200 pixels. Closing
  // the section gives 0, so the window keeps its height and only its minimum shrinks.
  const int Grown = Open ? Needed.height() - minimumHeight() : 0;
  setMinimumSize(Needed);
  // The growth is added to the current height, not the minimum, so a window the user made 800
  // pixels tall becomes 1000.
  if (Grown > 0)
    resize(width(), height() + Grown);
}
