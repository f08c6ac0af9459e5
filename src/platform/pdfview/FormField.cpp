/*
 * Reads and writes one form field: its kind, values, choice items and check states, taking
 * inherited keys from its /Parent chain. Setters write /V and /I on the field node and /AS on
 * widgets, then report each edited object to FormContext, which records indirect objects by number
 * and generation and traces a direct object to its indirect holder through `holders`. Text and
 * choice setters redraw each widget's appearance after writing the value. When a widget cannot be
 * drawn, the viewer is asked to draw it instead. Button setters draw any missing check appearances
 * before writing /V, so every widget can show either state.
 */
#include "platform/pdfview/FormField.h"

#include <algorithm>
#include <set>

#include <qpdf/QPDFFormFieldObjectHelper.hh>

#include "platform/pdfview/FieldAppearance.h"

namespace quorin::pdfview {
namespace {

// Field flags (bit n of /Ff is 1 << (n - 1)).
constexpr int kFlagPassword = 1 << 13;
constexpr int kFlagMultiline = 1 << 12;
constexpr int kFlagNoToggleToOff = 1 << 14;
constexpr int kFlagRadio = 1 << 15;
constexpr int kFlagPushButton = 1 << 16;
constexpr int kFlagCombo = 1 << 17;
constexpr int kFlagMultiSelect = 1 << 21;
constexpr int kFlagFileSelect = 1 << 20;
constexpr int kFlagComb = 1 << 24;
constexpr int kFlagRichText = 1 << 25;

// Names lose their leading slash and integers become decimal text; reals, booleans, arrays,
// dictionaries and null all give an empty string.
std::string TextOf(QPDFObjectHandle o) {
  if (o.isString()) {
    return o.getUTF8Value();
  }
  if (o.isName()) {
    return o.getName().substr(1);
  }
  if (o.isInteger()) {
    return std::to_string(o.getIntValue());
  }
  return {};
}

// A dictionary with /Rect counts as a widget even without /Subtype /Widget, so a field merged with
// its single widget is found too.
bool IsWidget(QPDFObjectHandle o) {
  return o.isDictionary() && (o.getKey("/Subtype").isNameAndEquals("/Widget") || o.hasKey("/Rect"));
}

} // namespace

// Writes true only when the key is missing, not a boolean, or false, so repeated calls record no
// further change.
void FormContext::RequestViewerAppearances() {
  if (!acroForm.getKey("/NeedAppearances").isBool() || !acroForm.getKey("/NeedAppearances").getBoolValue()) {
    acroForm.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
    Changed(acroForm);
  }
}

void FormContext::ValueChanged() {
  // A reader that knows XML forms shows the XFA's data, which a fill does not update: the copy
  // keeps the fields alone, as form tools do.
  if (acroForm.hasKey("/XFA")) {
    acroForm.removeKey("/XFA");
    Changed(acroForm);
  }
  // The catalog's /NeedsRendering flag asks a reader to build the form from the XFA, so it goes
  // with it.
  auto root = pdf.getRoot();
  if (root.hasKey("/NeedsRendering")) {
    root.removeKey("/NeedsRendering");
    Changed(root);
  }
}

// A direct object that is not in `holders` is not recorded at all; a nested direct object resolves
// only if each level up to an indirect holder is listed there.
void FormContext::Changed(const QPDFObjectHandle& object) {
  if (object.isIndirect()) {
    changed.insert(object.getObjGen());
    return;
  }
  for (const auto& [direct, holder] : holders) {
    if (direct.isSameObjectAs(object)) {
      Changed(holder);
      return;
    }
  }
}

// Kids with /T are child fields, not widgets of this one. The node itself is the widget only when
// no kid qualifies. An /FT other than the four matched leaves kind_ as initialised.
FormField::FormField(QPDFObjectHandle node, std::string fullName) : node_(node), name_(std::move(fullName)) {
  auto kids = node_.getKey("/Kids");
  if (kids.isArray()) {
    for (auto kid : kids.aitems()) {
      if (IsWidget(kid) && !kid.hasKey("/T")) {
        widgets_.push_back(kid);
      }
    }
  }
  if (widgets_.empty() && IsWidget(node_)) {
    widgets_.push_back(node_);
  }
  auto ft = Inherited("/FT");
  const int ff = flags();
  if (ft.isNameAndEquals("/Tx")) {
    kind_ = FieldKind::Text;
  } else if (ft.isNameAndEquals("/Btn")) {
    // The push-button flag is tested first, so a field with both it and the radio flag is a
    // Button.
    kind_ = (ff & kFlagPushButton) ? FieldKind::Button
            : (ff & kFlagRadio)    ? FieldKind::RadioButton
                                   : FieldKind::CheckBox;
  } else if (ft.isNameAndEquals("/Ch")) {
    kind_ = (ff & kFlagCombo) ? FieldKind::ComboBox : FieldKind::ListBox;
  } else if (ft.isNameAndEquals("/Sig")) {
    kind_ = FieldKind::Signature;
  }
}

const char* FormField::TypeName(FieldKind kind) {
  switch (kind) {
  case FieldKind::Text: return "text";
  case FieldKind::CheckBox: return "checkbox";
  case FieldKind::RadioButton: return "radiobutton";
  case FieldKind::ComboBox: return "combobox";
  case FieldKind::ListBox: return "listbox";
  case FieldKind::Button: return "button";
  case FieldKind::Signature: return "signature";
  case FieldKind::Unknown: break;
  }
  // Reached only for Unknown, which gives an empty name.
  return "";
}

QPDFObjectHandle FormField::Inherited(const std::string& key) const {
  // Climbs /Parent like qpdf's helper, with a bound so a parent loop cannot hang a run.
  QPDFObjectHandle node = node_;
  // A chain deeper than 64 levels, or a loop, yields null as if the key were absent.
  for (int depth = 0; depth < 64 && node.isDictionary(); ++depth) {
    if (node.hasKey(key)) {
      return node.getKey(key);
    }
    node = node.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

int FormField::flags() const {
  auto ff = Inherited("/Ff");
  // A missing or non-integer /Ff reads as no flags set.
  return ff.isInteger() ? static_cast<int>(ff.getIntValue()) : 0;
}

bool FormField::multiSelect() const { return kind_ == FieldKind::ListBox && (flags() & kFlagMultiSelect); }

// An array /V gives one entry per item; an absent or null /V gives an empty vector.
std::vector<std::string> FormField::values() const {
  auto v = Inherited("/V");
  std::vector<std::string> out;
  if (v.isArray()) {
    for (auto item : v.aitems()) {
      out.push_back(TextOf(item));
    }
  } else if (!v.isNull()) {
    out.push_back(TextOf(v));
  }
  return out;
}

// Example: a three-widget radio group with /Opt [(A) (B) (C)] and on-states 0, 1, 2 and /V /1
// returns "B". Without a positional match the on-state name itself is returned.
std::string FormField::value() const {
  if (kind_ == FieldKind::CheckBox || kind_ == FieldKind::RadioButton) {
    const auto state = State();
    if (!state) {
      return "Off";
    }
    // Widgets named by their number in the group show the export value /Opt gives them.
    const auto& exports = items();
    for (std::size_t i = 0; i < widgets_.size() && i < exports.size(); ++i) {
      if (OnState(static_cast<int>(i)) == *state) {
        return exports[i].exportValue;
      }
    }
    return *state;
  }
  auto v = values();
  return v.empty() ? std::string() : v.front();
}

// Parsed once into items_ and cached, including the empty result when /Opt is not an array; later
// edits to /Opt are not seen. A two-item entry supplies both texts, and a plain entry serves as
// both.
const std::vector<ChoiceItem>& FormField::items() const {
  if (items_) {
    return *items_;
  }
  auto& out = items_.emplace();
  auto opt = Inherited("/Opt");
  if (!opt.isArray()) {
    return out;
  }
  for (auto item : opt.aitems()) {
    if (item.isArray() && item.getArrayNItems() >= 2) {
      out.push_back({TextOf(item.getArrayItem(0)), TextOf(item.getArrayItem(1))});
    } else {
      const auto text = TextOf(item);
      out.push_back({text, text});
    }
  }
  return out;
}

std::vector<int> FormField::selectedIndices() const {
  std::vector<int> out;
  auto indices = Inherited("/I");
  const auto& all = items();
  if (indices.isArray()) {
    for (auto i : indices.aitems()) {
      // Only in-range integers are kept, in file order; with three items, /I [5] keeps nothing and
      // falls through to matching by value.
      if (i.isInteger() && i.getIntValue() >= 0 && i.getIntValue() < static_cast<long long>(all.size())) {
        out.push_back(static_cast<int>(i.getIntValue()));
      }
    }
    if (!out.empty()) {
      return out;
    }
  }
  // Each value selects the first item with that export value; values matching no item are skipped.
  for (const auto& v : values()) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].exportValue == v) {
        out.push_back(static_cast<int>(i));
        break;
      }
    }
  }
  return out;
}

// Takes the first key other than /Off, in the order getKeys returns them; the index must be below
// widgets_.size().
std::optional<std::string> FormField::DrawnOnState(int widget) const {
  auto normal = widgets_[static_cast<std::size_t>(widget)].getKey("/AP").getKey("/N");
  if (normal.isDictionary()) {
    for (const auto& key : normal.getKeys()) {
      if (key != "/Off") {
        return key.substr(1);
      }
    }
  }
  return std::nullopt;
}

// Order of precedence: drawn on-state, then the /Opt export value at the widget's position, then
// the widget number for a multi-widget radio group, else Yes. For example, three radio widgets
// with neither give "0", "1" and "2".
std::string FormField::OnState(int widget) const {
  if (auto drawn = DrawnOnState(widget)) {
    return *drawn;
  }
  const auto& exports = items();
  if (static_cast<std::size_t>(widget) < exports.size()) {
    return exports[static_cast<std::size_t>(widget)].exportValue;
  }
  // Yes would check every widget of a group at once.
  return kind_ == FieldKind::RadioButton && widgets_.size() > 1 ? std::to_string(widget) : "Yes";
}

// Only a name /V counts as on; a string /V reads as off.
std::optional<std::string> FormField::State() const {
  auto v = Inherited("/V");
  if (!v.isName() || v.getName() == "/Off") {
    return std::nullopt;
  }
  return v.getName().substr(1);
}

bool FormField::IsBoxChecked(int widget) const {
  if (kind_ != FieldKind::CheckBox && kind_ != FieldKind::RadioButton) {
    throw FieldError(FieldError::Kind::Type, "isBoxChecked: field '" + name_ + "' is not a check box or radio button");
  }
  if (widget < 0 || widget >= static_cast<int>(widgets_.size())) {
    throw FieldError(FieldError::Kind::Range, "isBoxChecked: field '" + name_ + "' has no widget " + std::to_string(widget));
  }
  // True only when the field has a state and it equals this widget's on-state.
  return State() == OnState(widget);
}

void FormField::SetV(FormContext& form, QPDFObjectHandle v) {
  auto old = node_.getKey("/V");
  // A text is the same in either encoding a file may hold it in.
  const bool same =
      old.isString() && v.isString() ? old.getUTF8Value() == v.getUTF8Value() : old.unparse() == v.unparse();
  // Unchanged values record nothing, so repeated identical sets leave the file untouched.
  if (!same) {
    node_.replaceKey("/V", v);
    form.Changed(node_);
    form.ValueChanged();
  }
}

void FormField::SetButtonState(FormContext& form, const std::optional<std::string>& state) {
  // /V on the field, /AS on every widget: a widget shows its on-state when that is the value.
  // Widgets without appearances get theirs first, so each can show either state.
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    // Nothing is drawn when the field is off and stays off.
    if (!DrawnOnState(static_cast<int>(i)) && (state || State())) {
      DrawButtonAppearance(form, *this, widgets_[i], OnState(static_cast<int>(i)));
    }
  }
  SetV(form, QPDFObjectHandle::newName(state ? "/" + *state : "/Off"));
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    // Every widget whose on-state equals the new state shows on, so widgets sharing an on-state
    // turn on together.
    const bool show = state && OnState(static_cast<int>(i)) == *state;
    const std::string as = show ? "/" + *state : "/Off";
    if (!widgets_[i].getKey("/AS").isNameAndEquals(as)) {
      widgets_[i].replaceKey("/AS", QPDFObjectHandle::newName(as));
      form.Changed(widgets_[i]);
    }
    auto normal = widgets_[i].getKey("/AP").getKey("/N");
    // A missing /Off appearance alone does not ask the viewer to draw; a missing /N dictionary, or
    // a missing on-appearance for a widget shown on, does.
    if (!normal.isDictionary() || (!normal.hasKey(as) && show)) {
      form.RequestViewerAppearances();
    }
  }
}

void FormField::CheckThisBox(FormContext& form, int widget, bool checked) {
  if (kind_ != FieldKind::CheckBox && kind_ != FieldKind::RadioButton) {
    throw FieldError(FieldError::Kind::Type, "checkThisBox: field '" + name_ + "' is not a check box or radio button");
  }
  if (widget < 0 || widget >= static_cast<int>(widgets_.size())) {
    throw FieldError(FieldError::Kind::Range, "checkThisBox: field '" + name_ + "' has no widget " + std::to_string(widget));
  }
  if (checked) {
    SetButtonState(form, OnState(widget));
  } else if (IsBoxChecked(widget) && !(kind_ == FieldKind::RadioButton && (flags() & kFlagNoToggleToOff))) {
    SetButtonState(form, std::nullopt);
  }
}

void FormField::SetValue(FormContext& form, const std::vector<std::string>& newValues) {
  const std::string first = newValues.empty() ? std::string() : newValues.front();
  switch (kind_) {
  case FieldKind::Signature:
    throw FieldError(FieldError::Kind::Type, "field '" + name_ + "' is a signature field: its value cannot be set");
  case FieldKind::Button:
  case FieldKind::Unknown:
    return;
  case FieldKind::CheckBox:
  case FieldKind::RadioButton: {
    // The value names a widget's on-state or its export value; anything else turns the field off.
    const auto& exports = items();
    // A value of "Off" skips the search and turns the field off; otherwise the first widget that
    // matches wins.
    for (std::size_t i = 0; i < widgets_.size() && first != "Off"; ++i) {
      const auto on = OnState(static_cast<int>(i));
      if (on == first || (i < exports.size() && exports[i].exportValue == first)) {
        SetButtonState(form, on);
        return;
      }
    }
    SetButtonState(form, std::nullopt);
    return;
  }
  case FieldKind::Text:
    SetV(form, QPDFObjectHandle::newUnicodeString(first));
    RedrawText(form);
    return;
  case FieldKind::ComboBox:
  case FieldKind::ListBox: {
    const auto& all = items();
    std::vector<int> indices;
    for (const auto& v : newValues) {
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].exportValue == v) {
          indices.push_back(static_cast<int>(i));
          break;
        }
      }
    }
    // Several values are stored as an array only for a multi-select list; otherwise just the first
    // value is kept. Example: values b and zz with items a, b, c give /V [(b) (zz)] and /I [1].
    if (newValues.size() > 1 && multiSelect()) {
      auto array = QPDFObjectHandle::newArray();
      for (const auto& v : newValues) {
        array.appendItem(QPDFObjectHandle::newUnicodeString(v));
      }
      SetV(form, array);
    } else {
      SetV(form, QPDFObjectHandle::newUnicodeString(first));
    }
    if (indices.empty()) {
      node_.removeKey("/I");
    } else {
      std::sort(indices.begin(), indices.end());
      auto array = QPDFObjectHandle::newArray();
      for (int i : indices) {
        array.appendItem(QPDFObjectHandle::newInteger(i));
      }
      node_.replaceKey("/I", array);
    }
    // Recorded here because SetV reports only a change of /V, not of /I.
    form.Changed(node_);
    RedrawText(form);
    return;
  }
  }
}

void FormField::SetSelectedIndices(FormContext& form, std::vector<int> indices) {
  if (kind_ != FieldKind::ComboBox && kind_ != FieldKind::ListBox) {
    throw FieldError(FieldError::Kind::Type, "currentValueIndices: field '" + name_ + "' is not a choice field");
  }
  const auto& all = items();
  std::sort(indices.begin(), indices.end());
  // Duplicates are dropped before the single-selection check, so [2, 2] on a single-select list
  // passes as [2].
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (int i : indices) {
    if (i < 0 || i >= static_cast<int>(all.size())) {
      throw FieldError(FieldError::Kind::Range, "currentValueIndices: field '" + name_ + "' has no item " + std::to_string(i));
    }
  }
  if (indices.size() > 1 && !multiSelect()) {
    throw FieldError(FieldError::Kind::Type, "currentValueIndices: field '" + name_ + "' is not a multiple-selection list");
  }
  std::vector<std::string> chosen;
  for (int i : indices) {
    chosen.push_back(all[i].exportValue);
  }
  // Goes through export values, so /I is rebuilt by matching them. When two items share an export
  // value, choosing the second stores the index of the first.
  SetValue(form, chosen);
}

void FormField::RedrawText(FormContext& form) {
  const int ff = flags();
  for (const auto& widget : widgets_) {
    AppearanceContent content;
    // Only a rich-text text field is left undrawn here.
    const bool drawable = !(ff & kFlagRichText) || kind_ != FieldKind::Text;
    if (kind_ == FieldKind::Text) {
      content.multiline = (ff & kFlagMultiline) != 0;
      // Comb spacing applies only to a plain single-line field with a length.
      auto maxLen = Inherited("/MaxLen");
      // A MaxLen above 1000 or below 1 leaves the field without cells.
      if ((ff & kFlagComb) && !(ff & (kFlagMultiline | kFlagPassword | kFlagFileSelect)) && maxLen.isInteger() &&
          maxLen.getIntValue() > 0 && maxLen.getIntValue() <= 1000) {
        content.combCells = static_cast<int>(maxLen.getIntValue());
      }
      std::string text = value();
      if (ff & kFlagPassword) {
        // One mask character per character, never the text itself.
        std::size_t count = 0;
        for (unsigned char c : text) {
          // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two-byte "é"
          // gives one mask.
          count += (c & 0xC0) != 0x80;
        }
        text.assign(count, '*');
      }
      content.lines.push_back(text);
    } else {
      const auto& all = items();
      const auto selected = selectedIndices();
      if (kind_ == FieldKind::ComboBox) {
        // An editable combo's typed value that matches no item is shown as it stands.
        std::string shown = value();
        for (const auto& item : all) {
          if (item.exportValue == shown) {
            shown = item.displayText;
            break;
          }
        }
        content.lines.push_back(shown);
      } else {
        content.listBox = true;
        auto top = Inherited("/TI");
        // A negative /TI is taken as 0. Items above the top index are not drawn, and `selected`
        // stays aligned with the drawn lines.
        const int first = top.isInteger() ? static_cast<int>(std::max<long long>(0, top.getIntValue())) : 0;
        const std::set<int> marked(selected.begin(), selected.end());
        for (int i = first; i < static_cast<int>(all.size()); ++i) {
          content.lines.push_back(all[i].displayText);
          content.selected.push_back(marked.count(i) != 0);
        }
      }
    }
    if (!drawable || !DrawFieldAppearance(form, *this, widget, content)) {
      // Left to the reader to draw; what the producer drew is replaced only by a drawn value.
      if (!QPDFObjectHandle(widget).getKey("/AP").getKey("/N").isStream()) {
        DrawBlankAppearance(form, *this, widget);
      }
      // The viewer is asked to draw whenever this widget was not drawn here, even when an existing
      // stream is kept.
      form.RequestViewerAppearances();
    }
  }
}

} // namespace quorin::pdfview
