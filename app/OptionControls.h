// Controls of the sheet options built from the option tables: the items of a combo box, the range,
// default and tooltip of a spin box come from there, so a choice or a bound added to a table
// appears in the window without an edit here.
#pragma once

#include <QString>
#include <string>

#include "SheetOptionTable.h"

class QComboBox;
class QSpinBox;
class QWidget;

// A combo box of every choice of the option, each with its label, its help as tooltip
// and its enum value as item data; the option's default chosen.
QComboBox* ChoiceComboBox(TChoiceOption Option, QWidget* Parent, const char* Name);

// The choice named Name (as the command line spells it); the default for an unknown name.
void SelectChoiceNamed(QComboBox* Box, TChoiceOption Option, const QString& Name);
// The command line's name of the choice shown.
QString SelectedChoiceName(const QComboBox* Box, TChoiceOption Option);

// A spin box over the window's range of the option, at its default, with its help as tooltip.
// An option whose default stands for "not given" below its range (rows, max size) starts there,
// showing Unset instead of the number.
QSpinBox* NumberSpinBox(TNumberOption Option, QWidget* Parent, const char* Name, const QString& Unset = {});

// The table's help for a control: the command line's example at its end, such as
// "(--max-size 4096)", left out, since the window is used without it.
QString WindowHelp(const std::string& Help);
