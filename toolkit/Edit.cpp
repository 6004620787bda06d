/*
 * Wraps a frameless QLineEdit, placed inside the control's widget, so that it acts as a skinned
 * one-line text control. The inner LineEdit sends Enter to the manager's OnReturnKey and sends
 * focus changes back to the control. FilterValidator runs each text the user proposes through
 * Accepts. User edits raise kNotifyTextChanged. ApplyLook copies the control's colour, font,
 * alignment and padding onto the line edit whenever those attributes change. The destructor must
 * detach both helpers before the control goes away.
 */
#include "toolkit/Edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QValidator>
#include <algorithm>

#include "toolkit/Manager.h"
#include "toolkit/detail/ControlWidget.h"
#include "toolkit/detail/TextDraw.h"

namespace zenvo::toolkit {
namespace detail {
namespace {

// The line edit inside an edit control: reports Enter and focus changes to the control.
class LineEdit : public QLineEdit {
 public:
  // m_owner is a plain back pointer to the control and owns nothing; Orphan clears it from the
  // control's destructor.
  LineEdit(CEditUI* owner, QWidget* parent) : QLineEdit(parent), m_owner(owner) {}
  void Orphan() { m_owner = nullptr; }

 protected:
  bool event(QEvent* e) override {
    EventScope scope;
    return QLineEdit::event(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Enter is swallowed here and never reaches QLineEdit; it passes through only once the edit is
    // orphaned.
    if (m_owner && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
      // "return" from the edit, then the window's default button.
      if (CManagerUI* manager = m_owner->GetManager()) manager->OnReturnKey(m_owner);
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
  void focusInEvent(QFocusEvent* e) override {
    // The base handler runs first, so the line edit already has focus when the owner is told.
    QLineEdit::focusInEvent(e);
    if (m_owner) m_owner->OnFocusChanged(true);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    if (m_owner) m_owner->OnFocusChanged(false);
  }

 private:
  CEditUI* m_owner;
};

// Refuses text that the control does not accept.
class FilterValidator : public QValidator {
 public:
  FilterValidator(CEditUI* owner, QObject* parent) : QValidator(parent), m_owner(owner) {}
  // Qt passes the whole proposed text; Invalid makes the line edit keep its previous text, and
  // Intermediate is never returned. For example, with number-only set, "12a" is refused because of
  // the 'a'.
  State validate(QString& input, int&) const override {
    const std::u32string text = input.toStdU32String();
    // m_owner is not checked here, so this relies on the destructor removing the validator before
    // the control is gone.
    return m_owner->Accepts(text) ? Acceptable : Invalid;
  }

 private:
  CEditUI* m_owner;
};

}  // namespace
}  // namespace detail

CEditUI::CEditUI() {
  // Parented to the control's widget, so the Qt widget tree deletes it; m_edit does not own it.
  auto* edit = new detail::LineEdit(this, GetWidget());
  m_edit = edit;
  m_edit->setFrame(false);
  m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
  m_edit->setValidator(new detail::FilterValidator(this, m_edit));
  // Focusing the control's widget hands the focus on to the line edit.
  GetWidget()->setFocusProxy(m_edit);
  // textEdited fires only for user edits, so SetText raises no notification.
  QObject::connect(m_edit, &QLineEdit::textEdited,
                   [this](const QString&) { SendNotify(kNotifyTextChanged); });
  ApplyLook();
}

CEditUI::~CEditUI() {
  // The line edit outlives this object by a moment (its widget goes with the base class): it
  // must not call back, neither for keys and focus nor to validate text.
  static_cast<detail::LineEdit*>(m_edit)->Orphan();
  m_edit->setValidator(nullptr);
}

std::string CEditUI::GetText() const {
  return m_edit->text().toStdString();
}

void CEditUI::SetText(std::string text) {
  QString value = QString::fromStdString(text);
  // Lengths are in UTF-16 units; with a limit of 4, "abcdef" becomes "abcd". Text set this way
  // does not pass through Accepts.
  if (m_edit->maxLength() > 0 && value.size() > m_edit->maxLength()) value.truncate(m_edit->maxLength());
  m_edit->setText(value);
  Invalidate();
}

void CEditUI::SetPasswordMode(bool on) {
  m_edit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}
bool CEditUI::IsPasswordMode() const {
  return m_edit->echoMode() == QLineEdit::Password;
}

void CEditUI::SetMaxChar(int count) {
  // QLineEdit counts UTF-16 units; the limit counts characters of the basic plane, which are
  // what account and password boxes hold.
  m_edit->setMaxLength(count > 0 ? std::min(count, 32767) : 32767);
}

int CEditUI::GetMaxChar() const {
  // A limit of exactly 32767 therefore reads back as 0, meaning no limit.
  return m_edit->maxLength() == 32767 ? 0 : m_edit->maxLength();
}

void CEditUI::SetNumberOnly(bool on) {
  // Only Accepts reads this flag, so text already in the box is not checked again.
  m_numberOnly = on;
}

void CEditUI::SetReadOnly(bool on) {
  m_edit->setReadOnly(on);
}
bool CEditUI::IsReadOnly() const {
  return m_edit->isReadOnly();
}

void CEditUI::SetPromptText(std::string text) {
  m_edit->setPlaceholderText(QString::fromStdString(text));
}
std::string CEditUI::GetPromptText() const {
  return m_edit->placeholderText().toStdString();
}

void CEditUI::SetSel(int start, int end) {
  const int length = static_cast<int>(m_edit->text().size());
  start = std::clamp(start, 0, length);
  // Positions are UTF-16 units. With a length of 5: (2, -1) selects 2..5; (4, 1) gives an empty
  // selection at 4; (7, 9) gives an empty selection at 5.
  end = end < 0 ? length : std::clamp(end, start, length);
  m_edit->setSelection(start, end - start);
}

bool CEditUI::Accepts(std::u32string_view text) const {
  for (char32_t c : text) {
    // Empty text passes; both checks apply to every character, and only ASCII digits count as
    // digits.
    if (m_numberOnly && (c < U'0' || c > U'9')) return false;
    if (m_filter && !m_filter(c)) return false;
  }
  return true;
}

void CEditUI::SetFocus() {
  // A disabled control, or one not attached to a manager, takes no focus.
  if (!IsEnabled() || !GetManager()) return;
  m_edit->setFocus(Qt::OtherFocusReason);
  CLabelUI::SetFocus();
}

void CEditUI::SetEnabled(bool enabled) {
  CLabelUI::SetEnabled(enabled);
  m_edit->setEnabled(enabled);
  ApplyLook();
}

void CEditUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "password") {
    SetPasswordMode(ParseBool(value));
  } else if (name == "maxchar") {
    // Negative values clamp to 0, which means no limit.
    if (auto n = ParseNumber(value)) SetMaxChar(static_cast<int>(std::clamp<long long>(*n, 0, 32767)));
  } else if (name == "numberonly") {
    SetNumberOnly(ParseBool(value));
  } else if (name == "readonly") {
    SetReadOnly(ParseBool(value));
  } else if (name == "prompttext") {
    SetPromptText(std::string(value));
  } else {
    CLabelUI::SetAttribute(name, value);
    // These attributes change the colour, font, alignment or padding the line edit copies; any
    // name containing "textcolor" counts.
    if (name == "font" || name.find("textcolor") != std::string_view::npos || name == "align" ||
        name == "textpadding") {
      ApplyLook();
    }
  }
}

void CEditUI::OnWidgetResized() {
  // The line edit fills the control minus its text padding. A width of 100 with paddings of 5 and
  // 10 gives 85; padding larger than the control gives 0, not a negative size.
  const Rect& pad = GetTextPadding();
  m_edit->setGeometry(pad.left, pad.top, std::max(0, GetWidth() - pad.left - pad.right),
                      std::max(0, GetHeight() - pad.top - pad.bottom));
}

void CEditUI::ApplyLook() {
  QPalette palette = m_edit->palette();
  // A transparent background lets the status images drawn by PaintStatusImage show through.
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Window, Qt::transparent);
  const QColor text = detail::TextColor(CurrentTextColor());
  palette.setColor(QPalette::Text, text);
  QColor prompt = text;
  // The prompt uses the text colour at alpha 110 of 255.
  prompt.setAlpha(110);
  palette.setColor(QPalette::PlaceholderText, prompt);
  m_edit->setPalette(palette);
  m_edit->setAutoFillBackground(false);
  m_edit->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;}"));
  m_edit->setFont(detail::ControlFont(*this));
  m_edit->setAlignment(Qt::Alignment(detail::QtAlignment(GetTextStyle())));
  // Alignment or padding may have changed, so the geometry is reapplied.
  OnWidgetResized();
}

void CEditUI::PaintText(QPainter&) {
  // The line edit draws the text; fonts may arrive with the window, after the attributes.
  const QFont font = detail::ControlFont(*this);
  // The comparison avoids setting the font, and re-laying out the line edit, on every paint.
  if (m_edit->font() != font) m_edit->setFont(font);
}

void CEditUI::PaintStatusImage(QPainter& painter) {
  bool drawn = false;
  // Disabled wins over focused, and focused over hot; when that state's image does not draw, the
  // normal image is drawn instead.
  if (!IsEnabled()) {
    drawn = DrawImage(painter, GetImage(ImageSlot::Disabled));
  } else if (IsFocused()) {
    drawn = DrawImage(painter, GetImage(ImageSlot::Focused));
  } else if (IsHot()) {
    drawn = DrawImage(painter, GetImage(ImageSlot::Hot));
  }
  if (!drawn) DrawImage(painter, GetImage(ImageSlot::Normal));
}

}  // namespace zenvo::toolkit
