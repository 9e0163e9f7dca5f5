/*
 * Builds the window's combo and spin boxes from the option tables, and converts between a combo
 * box's item data and the names the command line gives its choices. Settings are read and written
 * through SelectChoiceNamed and SelectedChoiceName. Every control also gets the object name passed
 * in.
 */
#include "OptionControls.h"

#include <QComboBox>
#include <QSpinBox>

namespace {

template <class TControl> TControl* Named(TControl* Control, const char* Name) {
  Control->setObjectName(QString::fromLatin1(Name));
  return Control;
}

} // namespace

QString WindowHelp(const std::string& Help) {
  QString Text = QString::fromStdString(Help);
  // Only the last " (-" counts, and only when the text ends in ')'. So "pads frames (--extrude 2)"
  // becomes "Pads frames.", while a text that starts with " (-" is kept whole because Example is
  // then 0.
  const qsizetype Example = Text.lastIndexOf(QStringLiteral(" (-"));
  if (Example > 0 && Text.endsWith(QLatin1Char(')')))
    Text.truncate(Example);
  if (!Text.isEmpty() && !Text.endsWith(QLatin1Char('.')))
    Text += QLatin1Char('.');
  if (!Text.isEmpty())
    Text[0] = Text[0].toUpper();
  return Text;
}

QComboBox* ChoiceComboBox(TChoiceOption Option, QWidget* Parent, const char* Name) {
  const TChoiceOptionEntry& Entry = ChoiceOptionEntry(Option);
  auto* Box = Named(new QComboBox(Parent), Name);
  // The table marks a choice the window leaves to the command line; today it offers them all.
  for (const TOptionChoice& Choice : Entry.Choices) {
    if (!Choice.InWindow)
      continue;
    // The item data is the enum value, so choices are found by value rather than by position in
    // the box.
    Box->addItem(QString::fromUtf8(Choice.Label), Choice.Value);
    Box->setItemData(Box->count() - 1, QString::fromUtf8(Choice.Help), Qt::ToolTipRole);
  }
  Box->setToolTip(WindowHelp(Entry.Help));
  SelectChoiceNamed(Box, Option, QString::fromUtf8(Entry.Default));
  return Box;
}

void SelectChoiceNamed(QComboBox* Box, TChoiceOption Option, const QString& Name) {
  const TOptionChoice* Choice = ChoiceNamed(Option, Name.toStdString());
  // An unknown name falls back to the table's default, which must name one of the option's
  // choices.
  if (Choice == nullptr)
    Choice = ChoiceNamed(Option, ChoiceOptionEntry(Option).Default);
  // If that choice was left out of the box, the current selection stays as it was.
  if (const int Index = Box->findData(Choice->Value); Index >= 0)
    Box->setCurrentIndex(Index);
}

QString SelectedChoiceName(const QComboBox* Box, TChoiceOption Option) {
  // Maps the shown item's enum value back to its choice in the table.
  return QString::fromUtf8(ChoiceOfValue(Option, Box->currentData().toInt()).Name);
}

QSpinBox* NumberSpinBox(TNumberOption Option, QWidget* Parent, const char* Name, const QString& Unset) {
  const TNumberOptionEntry& Entry = NumberOptionEntry(Option);
  auto* Box = Named(new QSpinBox(Parent), Name);
  // With Default 0 and WindowMin 1, the range starts at 0 and 0 shows Unset, since Qt shows the
  // special text only at the minimum.
  const bool DefaultBelowRange = Entry.Default < Entry.WindowMin;
  Box->setRange(DefaultBelowRange ? Entry.Default : Entry.WindowMin, Entry.WindowMax);
  if (DefaultBelowRange)
    Box->setSpecialValueText(Unset);
  Box->setValue(Entry.Default);
  Box->setToolTip(WindowHelp(Entry.Help));
  return Box;
}
