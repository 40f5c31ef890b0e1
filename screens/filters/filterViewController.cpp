/*
 * Builds the Filters form: a grouped table whose rows come from the static fields() list, where
 * each row's text field reads and writes one filter value through the getter and setter member
 * pointers of its Field. viewDidLoad picks the filter object, creates the on/off switch from its
 * present state and wires the table, and setupNavigation puts "Close" and the switch into the bar.
 * An edit travels from a field's textEdited signal, through the row number stored on the field as
 * a property, into valueChanged, which sets the value and saves at once. Closing posts the purge
 * notification before the screen is dismissed.
 */
#include "screens/filters/filterViewController.h"

#include "core/feed/kvLiveDataManager.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewSupport.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QWidget>

using namespace platform;

namespace {

// One reuse identifier for every row; cellForRowAtIndexPath only reuses a dequeued cell whose
// accessory view is a TextField.
const QString kFilterCellIdentifier = QStringLiteral("FilterCell");
// Dynamic property on each field that holds the row it shows; reused cells move between rows, so
// the row is read when the edit happens, not captured when the cell is made.
constexpr const char *kRowProperty = "filterRow";
constexpr int kFieldWidth = 110;
constexpr int kFieldHeight = 31;

} // namespace

// Built once, on the first call, as a function-local static; the list order is the table's row
// order, and valueChanged indexes it by row number.
const QList<filterViewController::Field> &filterViewController::fields()
{
    using M = kvFilterManager;
    const auto caps = AutocapitalizationType::AllCharacters;
    const auto none = AutocapitalizationType::None;
    static const QList<Field> rows = {
        {QStringLiteral("Aircraft Type"), QStringLiteral("Aircraft Type"), &M::kvTypeFilter, &M::setKvTypeFilter,
         KeyboardType::Default, caps},
        {QStringLiteral("Squawk"), QStringLiteral("Squawk"), &M::kvSquawkFilter, &M::setKvSquawkFilter,
         KeyboardType::NumberPad, caps, true},
        {QStringLiteral("Airline Code"), QStringLiteral("Airline Code"), &M::kvAirlineFilter, &M::setKvAirlineFilter,
         KeyboardType::Default, caps},
        {QStringLiteral("Airport Filter"), QStringLiteral("Airport Filter"), &M::kvRouteFilter, &M::setKvRouteFilter,
         KeyboardType::Default, caps},
        {QStringLiteral("Minimum Altitude (ft)"), QStringLiteral("Minimum Altitude (m)"), &M::kvMinHeight,
         &M::setKvMinHeight, KeyboardType::NumberPad, none},
        {QStringLiteral("Maximum Altitude (ft)"), QStringLiteral("Maximum Altitude (m)"), &M::kvMaxHeight,
         &M::setKvMaxHeight, KeyboardType::NumberPad, none},
        {QStringLiteral("Minimum Speed (kts)"), QStringLiteral("Minimum Speed (kph)"), &M::kvMinSpeed,
         &M::setKvMinSpeed, KeyboardType::NumberPad, none},
        {QStringLiteral("Maximum Speed (kts)"), QStringLiteral("Maximum Speed (kph)"), &M::kvMaxSpeed,
         &M::setKvMaxSpeed, KeyboardType::NumberPad, none},
    };
    return rows;
}

// A measureType of exactly 1 picks the metric caption; any other value, 0 included, gives the
// imperial one, e.g. "Minimum Altitude (m)" against "Minimum Altitude (ft)".
QString filterViewController::captionFor(const Field &field, int measureType)
{
    return localized(measureType == 1 ? field.metricCaption : field.caption);
}

filterViewController::filterViewController(QObject *parent) : KVBaseViewController(parent) {}

filterViewController::~filterViewController() = default;

// view() is called before the pointer is read, so the table can be asked for before the screen has
// been shown.
TableView *filterViewController::tableView()
{
    view();
    return m_tableView;
}

Switch *filterViewController::toggleSwitch()
{
    view();
    return m_toggleSwitch;
}

void filterViewController::loadView()
{
    // A 320 by 416 root whose table fills it and grows and shrinks with it.
    auto *root = new QWidget;
    root->resize(320, 416);
    m_tableView = new TableView(TableViewStyle::Grouped, root);
    m_tableView->setGeometry(root->rect());
    setAutoresizingMask(m_tableView, AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setView(root);
}

void filterViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    setFabricBackground();
    // The table is made transparent so the fabric background set just above shows through.
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setBackgroundView(nullptr);
    m_tableView->setAttribute(Qt::WA_TranslucentBackground);

    setTitle(localized(QStringLiteral("Filters")));
    // The shared filter values are used only when setFilterObject has not already supplied others.
    if (!m_filterObject)
        m_filterObject = &kvFilterManager::sharedInstance();
    m_toggleSwitch = new Switch;
    m_toggleSwitch->setGeometry(0, 0, 100, 30);
    // The switch starts from whether the filter is set now.
    m_toggleSwitch->setOn(m_filterObject->isKvFilterSet());
    connect(m_toggleSwitch, &Switch::valueChanged, this, [this] { switchChanged(m_toggleSwitch); });

    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    setupNavigation();
}

void filterViewController::setupNavigation()
{
    KVBaseViewController::setupNavigation();
    navigationItem()->setLeftBarButtonItem(new BarButtonItem(localized(QStringLiteral("Close")),
                                                             BarButtonItem::Style::Bordered, this,
                                                             [this] { closePress(); }));
    // The switch is only put into the bar once it exists, and only when the right item does not
    // already hold it, so a repeated setupNavigation does not wrap it in another item.
    if (m_toggleSwitch && (!navigationItem()->rightBarButtonItem()
                           || navigationItem()->rightBarButtonItem()->customView() != m_toggleSwitch))
        navigationItem()->setRightBarButtonItem(new BarButtonItem(m_toggleSwitch, this));
}

void filterViewController::closePress()
{
    // Posted before dismissing so the map screens rebuild their markers under the filter as it
    // stands now.
    NotificationCenter::defaultCenter().post(kvLiveDataManager::kPurgePlanesNotification);
    dismissViewController(true);
}

void filterViewController::switchChanged(Switch *sender)
{
    // Nothing happens without a sender or a filter object.
    if (sender && m_filterObject)
        m_filterObject->setKvFilterSet(sender->isOn());
}

void filterViewController::valueChanged(int row, const QString &text)
{
    // Rows outside the list are ignored: with eight fields, row 8 or row -1 changes nothing.
    if (!m_filterObject || row < 0 || row >= fields().size())
        return;
    (m_filterObject->*fields().at(row).setter)(text);
    // Saved on every edit, so the settings hold each keystroke's value.
    m_filterObject->saveSettings();
}

TextField *filterViewController::fieldAt(int row)
{
    // Section 0 is the only section; a row out of view has no cell, and then the result is null.
    TableViewCell *cell = tableView()->cellForRowAtIndexPath({0, row});
    return cell ? cell->findChild<TextField *>() : nullptr;
}

int filterViewController::numberOfRowsInSection(TableView *, int)
{
    return int(fields().size());
}

TableViewCell *filterViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kFilterCellIdentifier);
    TextField *field = cell ? qobject_cast<TextField *>(cell->accessoryView()) : nullptr;
    // A new cell gets its field, its edit connection and the event filter once; a reused cell
    // keeps them and only has its contents refreshed below.
    if (!cell || !field) {
        cell = new TableViewCell(TableViewCellStyle::Default, kFilterCellIdentifier);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        field = new TextField;
        field->resize(kFieldWidth, kFieldHeight);
        field->setPlaceholderText(QStringLiteral("..."));
        field->setBorderStyle(TextBorderStyle::None);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // textEdited fires only for user edits, not for the setText call further down, so filling
        // a cell does not write its value back into the filter.
        connect(field, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            valueChanged(field->property(kRowProperty).toInt(), text);
        });
        cell->setAccessoryView(field);
        // The whole row is the field's: a click on its caption or its empty space edits it.
        cell->installEventFilter(this);
        cell->setCursor(Qt::IBeamCursor);
    }
    const Field &spec = fields().at(indexPath.row);
    const int measureType = kvSettingsManager::sharedInstance().MeasureType();
    cell->textLabel()->setText(captionFor(spec, measureType));
    // The row is stored again on every fill because a reused cell may now show a different row.
    field->setProperty(kRowProperty, indexPath.row);
    field->setKeyboardType(spec.keyboard);
    field->setAutocapitalizationType(spec.capitals);
    // The squawk row's validator accepts zero to four digits from 0 to 7, so "7700" is taken and
    // an 8 or a fifth digit is refused.
    if (spec.squawk)
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-7]{0,4}")), field));
    // An unset filter value shows as empty text, so the "..." placeholder appears.
    field->setText(m_filterObject ? (m_filterObject->*spec.getter)().value_or(QString()) : QString());
    return cell;
}

// Every event is passed on to the base class afterwards, so this filter never swallows one.
bool filterViewController::eventFilter(QObject *watched, QEvent *event)
{
    // On release: the table takes the focus itself when a press reaches it.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *cell = qobject_cast<TableViewCell *>(watched);
        // The release position is mapped into the cell, so a press that was dragged off the row
        // before release does not focus its field.
        const QPoint at = cell ? cell->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint())
                               : QPoint();
        if (auto *field = cell && cell->rect().contains(at) ? qobject_cast<TextField *>(cell->accessoryView())
                                                            : nullptr) {
            // A disabled field is left alone; an enabled one gets the focus with the cursor moved
            // to the end without selecting.
            if (field->isEnabled()) {
                field->setFocus(Qt::MouseFocusReason);
                field->end(false);
            }
        }
    }
    return KVBaseViewController::eventFilter(watched, event);
}

// Rows never highlight, since a tap only serves to edit the field.
bool filterViewController::shouldHighlightRowAtIndexPath(TableView *, const IndexPath &)
{
    return false;
}
