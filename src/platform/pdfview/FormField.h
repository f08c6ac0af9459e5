#pragma once
// A typed view of one terminal field of a PDF form (a qpdf object handle with named operations), as
// the document's scripts see it: type, value, items, widgets.
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "platform/pdfview/NewObjects.h"

namespace quorin::pdfview {

class EmbeddedFonts;

enum class FieldKind { Text, CheckBox, RadioButton, ComboBox, ListBox, Button, Signature, Unknown };

// A scripting error raised by a field operation; the binding turns it into a JavaScript error.
struct FieldError : std::runtime_error {
  enum class Kind { Type, Range };
  Kind kind;
  FieldError(Kind k, const std::string& text) : std::runtime_error(text), kind(k) {}
};

// One item of a choice field: what the value holds and what the field shows.
struct ChoiceItem {
  std::string exportValue;
  std::string displayText;
};

// The form-wide part every field operation needs.
struct FormContext {
  QPDF& pdf;
  QPDFObjectHandle acroForm;
  // Where the fill's new objects come from: qpdf's own newStream and makeIndirectObject first read
  // every object of the file.
  NewObjects made{pdf};
  // Fallback fonts the appearances drew in, made on first use.
  std::shared_ptr<EmbeddedFonts> embeddedFonts;
  // ZapfDingbats for the marks of check boxes drawn here, made on first use.
  QPDFObjectHandle dingbats;
  // Set once a value was left for the reader to draw (NeedAppearances).
  void RequestViewerAppearances();
  // A field's value changed: what only shows the old values (the XML form of a hybrid form) goes.
  void ValueChanged();
  // Every object of the file that an operation changed, recorded as it changes it; objects made by
  // the fill are told apart by number at save.
  std::set<QPDFObjGen> changed;
  void Changed(const QPDFObjectHandle& object);
  // Direct dictionaries that operations change (a field inside /Kids, the form dictionary inside
  // the catalog), each with the object that holds it: a change to one is a change to its holder.
  std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> holders;
};

class FormField {
public:
  FormField(QPDFObjectHandle node, std::string fullName);

  const std::string& name() const { return name_; }
  FieldKind kind() const { return kind_; }
  static const char* TypeName(FieldKind kind);
  QPDFObjectHandle node() const { return node_; }
  const std::vector<QPDFObjectHandle>& widgets() const { return widgets_; }
  int flags() const;
  bool multiSelect() const;

  // Text values are UTF-8. A button's value is its state name or "Off"; a choice's its export
  // value; a multi-select list gives all selected export values.
  std::vector<std::string> values() const;
  std::string value() const;
  void SetValue(FormContext& form, const std::vector<std::string>& values);

  const std::vector<ChoiceItem>& items() const;
  std::vector<int> selectedIndices() const;
  void SetSelectedIndices(FormContext& form, std::vector<int> indices);

  // Check boxes and radio groups: widget by index in the field's widget order.
  void CheckThisBox(FormContext& form, int widget, bool checked);
  bool IsBoxChecked(int widget) const;
  // A widget's on-state: the first key of its normal appearance other than Off (the empty name
  // included); for a widget without one, the state it gets when it is checked: the export value
  // the field's /Opt gives it, else Yes (a radio group's widget: its number in the group).
  std::string OnState(int widget) const;

private:
  QPDFObjectHandle Inherited(const std::string& key) const;
  std::optional<std::string> DrawnOnState(int widget) const;
  // The state /V names; none when it is Off or missing.
  std::optional<std::string> State() const;
  // Sets /V, recording a change when it is another value.
  void SetV(FormContext& form, QPDFObjectHandle v);
  void SetButtonState(FormContext& form, const std::optional<std::string>& state);
  void RedrawText(FormContext& form);

  mutable QPDFObjectHandle node_;
  std::string name_;
  FieldKind kind_ = FieldKind::Unknown;
  mutable std::vector<QPDFObjectHandle> widgets_;
  // /Opt, read once: scripts walk a choice's items by index, asking for each.
  mutable std::optional<std::vector<ChoiceItem>> items_;
};

} // namespace quorin::pdfview
