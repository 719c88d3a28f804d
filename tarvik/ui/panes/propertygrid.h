#pragma once

#include <QWidget>
#include <memory>
#include <vector>

class CGridProperty;
class QGridLayout;
class QLabel;
class QScrollArea;
class QToolButton;

// A small property grid: groups of named rows, each with its own value
// editor, either grouped (groups can be folded) or as one alphabetical list
// of all rows. The area under the grid shows the selected row's name and
// description.
class CPropertyGrid : public QWidget {
    Q_OBJECT

public:
    explicit CPropertyGrid(QWidget* parent = nullptr);
    ~CPropertyGrid() override;

    // Returns the group's index.
    int AddGroup(const QString& name);
    // The grid owns the property from now on.
    void AddProperty(int group, std::unique_ptr<CGridProperty> property);

    void ExpandAll();
    void SetGroupExpanded(int group, bool expanded);
    bool IsGroupExpanded(int group) const;
    void SetAlphabetical(bool alphabetical);
    bool IsAlphabetical() const { return alphabetical_; }

    // The rows from top to bottom as now listed (folded ones included).
    std::vector<CGridProperty*> ListedProperties() const;
    void Select(CGridProperty* property);
    CGridProperty* Selected() const { return selected_; }
    QLabel* DescriptionName() const { return descriptionName_; }
    QLabel* DescriptionText() const { return descriptionText_; }

private:
    struct Group {
        QToolButton* header;
        std::vector<std::unique_ptr<CGridProperty>> properties;
    };
    void Relayout();
    void ShowSelection();

    std::vector<Group> groups_;
    bool alphabetical_ = false;
    CGridProperty* selected_ = nullptr;
    QWidget* body_;
    QGridLayout* rows_;
    QScrollArea* scroll_ = nullptr;
    QLabel* descriptionName_;
    QLabel* descriptionText_;
};
