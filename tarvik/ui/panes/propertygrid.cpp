#include "propertygrid.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gridproperties.h"

namespace {

// Names in reading order, a trailing number by its value: "Канал2" before
// "Канал10" (the C locale's collation has no numeric mode).
bool NameLess(const QString& a, const QString& b) {
    auto split = [](const QString& name) {
        qsizetype digits = name.size();
        while (digits > 0 && name[digits - 1].isDigit()) --digits;
        return std::pair{name.left(digits), name.mid(digits).toULongLong()};
    };
    const auto [textA, numberA] = split(a);
    const auto [textB, numberB] = split(b);
    const int byText = QString::localeAwareCompare(textA, textB);
    if (byText != 0) return byText < 0;
    return numberA < numberB;
}

}  // namespace

CPropertyGrid::CPropertyGrid(QWidget* parent)
    : QWidget(parent),
      body_(new QWidget),
      rows_(new QGridLayout(body_)),
      descriptionName_(new QLabel),
      descriptionText_(new QLabel) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setHorizontalSpacing(1);
    rows_->setVerticalSpacing(1);
    // The names take what they need, the values the rest.
    rows_->setColumnStretch(0, 0);
    rows_->setColumnStretch(1, 1);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(body_);

    QFont bold = descriptionName_->font();
    bold.setBold(true);
    descriptionName_->setFont(bold);
    descriptionText_->setWordWrap(true);
    descriptionText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* description = new QFrame;
    description->setFrameShape(QFrame::StyledPanel);
    auto* descriptionLayout = new QVBoxLayout(description);
    descriptionLayout->addWidget(descriptionName_);
    descriptionLayout->addWidget(descriptionText_, 1);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(scroll_);
    splitter->addWidget(description);
    splitter->setStretchFactor(0, 1);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

CPropertyGrid::~CPropertyGrid() = default;

int CPropertyGrid::AddGroup(const QString& name) {
    auto* header = new QToolButton(body_);
    header->setText(name);
    header->setAccessibleName(name);
    header->setCheckable(true);
    header->setChecked(true);
    header->setArrowType(Qt::DownArrow);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setAutoRaise(true);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    const int index = static_cast<int>(groups_.size());
    connect(header, &QToolButton::toggled, this,
            [this, index](bool expanded) { SetGroupExpanded(index, expanded); });
    groups_.push_back(Group{header, {}});
    Relayout();
    return index;
}

void CPropertyGrid::AddProperty(int group, std::unique_ptr<CGridProperty> property) {
    property->NameLabel()->setParent(body_);
    property->Editor()->setParent(body_);
    connect(property.get(), &CGridProperty::activated, this, &CPropertyGrid::Select);
    if (!focusProxy()) setFocusProxy(property->Editor());  // the pane's focus lands here
    groups_.at(static_cast<std::size_t>(group)).properties.push_back(std::move(property));
    Relayout();
}

void CPropertyGrid::ExpandAll() {
    for (std::size_t i = 0; i < groups_.size(); ++i) SetGroupExpanded(static_cast<int>(i), true);
}

void CPropertyGrid::SetGroupExpanded(int group, bool expanded) {
    QToolButton* header = groups_.at(static_cast<std::size_t>(group)).header;
    const QSignalBlocker quiet(header);
    header->setChecked(expanded);
    header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    Relayout();
}

bool CPropertyGrid::IsGroupExpanded(int group) const {
    return groups_.at(static_cast<std::size_t>(group)).header->isChecked();
}

void CPropertyGrid::SetAlphabetical(bool alphabetical) {
    alphabetical_ = alphabetical;
    Relayout();
}

std::vector<CGridProperty*> CPropertyGrid::ListedProperties() const {
    std::vector<CGridProperty*> listed;
    for (const Group& group : groups_)
        for (const auto& property : group.properties) listed.push_back(property.get());
    if (alphabetical_) {
        // Equal names keep their grouped order.
        std::stable_sort(listed.begin(), listed.end(),
                         [](const CGridProperty* a, const CGridProperty* b) {
                             return NameLess(a->Name(), b->Name());
                         });
    }
    return listed;
}

void CPropertyGrid::Select(CGridProperty* property) {
    selected_ = property;
    ShowSelection();
}

void CPropertyGrid::ShowSelection() {
    for (const Group& group : groups_) {
        for (const auto& property : group.properties) {
            QLabel* label = property->NameLabel();
            const bool chosen = property.get() == selected_;
            label->setBackgroundRole(chosen ? QPalette::Highlight : QPalette::Base);
            label->setForegroundRole(chosen ? QPalette::HighlightedText : QPalette::Text);
        }
    }
    descriptionName_->setText(selected_ ? selected_->Name() : QString());
    descriptionText_->setText(selected_ ? selected_->Description() : QString());
}

// Puts every widget into its row again: grouped with headers (rows of a
// folded group hidden), or alphabetical without headers.
void CPropertyGrid::Relayout() {
    while (rows_->count() > 0) delete rows_->takeAt(0);
    int row = 0;
    auto place = [this, &row](CGridProperty* property, bool shown) {
        rows_->addWidget(property->NameLabel(), row, 0);
        rows_->addWidget(property->Editor(), row, 1);
        property->NameLabel()->setVisible(shown);
        property->Editor()->setVisible(shown);
        ++row;
    };
    if (alphabetical_) {
        for (const Group& group : groups_) group.header->hide();
        for (CGridProperty* property : ListedProperties()) place(property, true);
    } else {
        for (const Group& group : groups_) {
            group.header->show();
            rows_->addWidget(group.header, row++, 0, 1, 2);
            for (const auto& property : group.properties)
                place(property.get(), group.header->isChecked());
        }
    }
    rows_->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), row, 0, 1,
                   2);
    // The pane is never narrower than its names and whole values: its
    // splitter stops there, and a value is never cut.
    rows_->activate();
    scroll_->setMinimumWidth(body_->minimumSizeHint().width() +
                             scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    ShowSelection();
}
