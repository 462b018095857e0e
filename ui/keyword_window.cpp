/*
 * Builds the keyword dialog on Form models: two list boxes and an edit box, each drawn by a bound
 * widget, with four buttons wired to moves between the lists. The constructor fills both lists
 * from the store's texts split on CRLF. Accept joins the lists back with CRLF and hands both texts
 * to the store before closing. The fixed size is refit to the outer size whenever the window
 * manager's frame becomes known or changes.
 */
#include "ui/keyword_window.h"

#include <QPushButton>
#include <QWindow>

#include "controls/toolkit.h"
#include "core/text_ops.h"
#include "ui/accessibility.h"
#include "ui/bound_widgets.h"
#include "ui/keyword_store.h"
#include "ui/list_box_widget.h"
#include "ui/qt_text.h"

namespace lumora {
namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 333;

// Every item gets a trailing CRLF, so an empty list gives the empty text and the items "a" and "b"
// give "a\r\nb\r\n".
Text JoinedWithCrLf(const ListBox& box) {
    Text text;
    const int count = ListBoxCount(box);
    for (int i = 0; i < count; ++i) text += ListBoxItemText(box, i) + "\r\n";
    return text;
}

// Batched so the view redraws once, after all the pieces are added, instead of once per piece.
void AddPieces(ListBoxWidget& view, const Text& text) {
    view.BeginBatch();
    for (Text& piece : Split(text, "\r\n")) ListBoxAdd(view.box(), std::move(piece));
    view.EndBatch();
}

QPushButton* MakeButton(const char* name, const char* caption, QRect place, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(place);
    return button;
}

}  // namespace

KeywordWindow::KeywordWindow(KeywordStore& store, QWidget* owner)
    // A dialog to the window system: X11 window managers keep only dialogs
    // (transient windows) above their owner.
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_store(store),
      m_offered(m_form.Add<ListBox>("列表框1")),
      m_inForce(m_form.Add<ListBox>("列表框2")),
      m_typed(m_form.Add<EditBox>("编辑框3")) {
    InstallAccessibility();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关键词设置工具"));
    setFixedSize(kWidth, kHeight);

    m_offeredView = new ListBoxWidget(m_offered, this);
    m_offeredView->setGeometry(8, 8, 112, 280);
    m_inForceView = new ListBoxWidget(m_inForce, this);
    m_inForceView->setGeometry(256, 8, 112, 280);
    auto* typed = new EditBoxWidget(m_typed, this);
    typed->setGeometry(128, 120, 120, 32);

    connect(MakeButton("按钮1", "》", {174, 16, 32, 32}, this), &QPushButton::clicked, this,
            &KeywordWindow::MoveIntoForce);
    connect(MakeButton("按钮2", "《", {174, 64, 32, 32}, this), &QPushButton::clicked, this,
            &KeywordWindow::MoveBackOnOffer);
    connect(MakeButton("按钮3", "自定义关键字》", {136, 168, 104, 32}, this), &QPushButton::clicked, this,
            &KeywordWindow::AddTypedKeyword);
    connect(MakeButton("按钮4", "确定", {168, 248, 48, 32}, this), &QPushButton::clicked, this, &KeywordWindow::Accept);
    connect(m_offeredView, &QListWidget::itemDoubleClicked, this, &KeywordWindow::MoveIntoForce);
    connect(m_inForceView, &QListWidget::itemDoubleClicked, this, &KeywordWindow::MoveBackOnOffer);

    // Each opening starts from the stored texts, so edits dropped by closing without 确定 do not
    // come back.
    AddPieces(*m_offeredView, m_store.AvailableKeywords());
    AddPieces(*m_inForceView, m_store.KeywordText());
}

KeywordWindow::~KeywordWindow() {
    // The widgets draw models of m_form: they go first.
    const QObjectList children = this->children();
    // The children go in the body because members are destroyed before the QWidget base would
    // delete them, and these widgets use models in m_form.
    qDeleteAll(children);
}

bool KeywordWindow::event(QEvent* event) {
    // The base handles the event first; the frame is then measured again after a move, expose or
    // activation.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Expose:
    case QEvent::WindowActivate:
        FitOuterSize();
        break;
    default:
        break;
    }
    return handled;
}

// The size given is the outer one, frame included; the frame is known only
// once the window manager has framed the window.
void KeywordWindow::FitOuterSize() {
    const QSize frame = frameGeometry().size() - geometry().size();
    // A negative difference means the frame is not yet known; an unchanged frame returns early, so
    // repeated events neither resize nor move the window again.
    if (frame == m_frame || frame.width() < 0 || frame.height() < 0) return;
    const QPoint centre = frameGeometry().center();
    m_frame = frame;
    // A frame adding 4 pixels across and 32 down gives a client area of 380 by 301, so the outer
    // size stays 384 by 333.
    setFixedSize(kWidth - frame.width(), kHeight - frame.height());
    QRect place = frameGeometry();
    // The resized frame is moved back onto the centre it had before the resize.
    place.moveCenter(centre);
    move(place.topLeft());
}

void KeywordWindow::Move(ListBoxWidget& from, ListBoxWidget& to) {
    const std::vector<int> selected = ListBoxSelectedIndexes(from.box());
    if (selected.empty()) return;
    from.BeginBatch();
    to.BeginBatch();
    // Items are appended in the order the selection lists them. Deleting in reverse order keeps
    // the indexes still to go valid when the indexes are ascending.
    for (int index : selected) ListBoxAdd(to.box(), ListBoxItemText(from.box(), index));
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) ListBoxDelete(from.box(), *it);
    to.EndBatch();
    from.EndBatch();
}

void KeywordWindow::MoveIntoForce() { Move(*m_offeredView, *m_inForceView); }

void KeywordWindow::MoveBackOnOffer() { Move(*m_inForceView, *m_offeredView); }

void KeywordWindow::AddTypedKeyword() {
    // The typed text is trimmed and added to the in-force list even when it ends up empty; the
    // list then shows it as （空）.
    ListBoxAdd(m_inForce, Trim(ReadText(m_typed)));
    SetText(m_typed, {});
}

void KeywordWindow::Accept() {
    // Both lists are stored whole, and the store's accept callback runs before the window closes.
    m_store.Accept(JoinedWithCrLf(m_offered), JoinedWithCrLf(m_inForce));
    close();
}

}  // namespace lumora
