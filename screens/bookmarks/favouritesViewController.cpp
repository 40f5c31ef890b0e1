/*
 * Shows the saved map places, each row's two coordinates under its name, and keeps the home
 * location the map zooms to at the next start. viewDidLoad reads the bookmarks from the store
 * once, sorts them and keeps them in m_eventsArray, which every table callback reads. Deleting a
 * row removes it from the store, the array and the table in that order. A row's house button
 * carries the bookmark's id, and setHomeLocation writes that bookmark's coordinates and spans to
 * UserDefaults. The bottom button clears only the home flag.
 */
#include "screens/bookmarks/favouritesViewController.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InformationPanel.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVButton.h"

#include <QLocale>
#include <QPalette>
#include <QWidget>

#include <algorithm>

using namespace platform;

namespace {

// Dequeue and creation both use this one identifier, so every reused cell is one built in
// cellForRowAtIndexPath with its house button.
const QString kBookmarkCellIdentifier = QStringLiteral("Cell");
constexpr int kHomeButtonHeight = 44;
constexpr int kHomeButtonMargin = 10;

} // namespace

favouritesViewController::favouritesViewController(QObject *parent) : KVBaseViewController(parent) {}

favouritesViewController::~favouritesViewController() = default;

TableView *favouritesViewController::eventTableView()
{
    // view() is called only for its effect; m_eventTableView is set in loadView, so it is null
    // until the view has been built.
    view();
    return m_eventTableView;
}

KVButton *favouritesViewController::homeButton()
{
    view();
    return m_homeButton;
}

void favouritesViewController::loadView()
{
    // The list over the whole screen but for the button's strip at the bottom.
    auto *root = new QWidget;
    root->resize(320, 416);
    root->setAutoFillBackground(true);
    // 44 + 2 * 10 = 64, so on the 320 x 416 root the table is 352 high and the button sits at y =
    // 362, 300 wide.
    const int strip = kHomeButtonHeight + 2 * kHomeButtonMargin;
    m_eventTableView = new TableView(TableViewStyle::Plain, root);
    m_eventTableView->setGeometry(0, 0, root->width(), root->height() - strip);
    setAutoresizingMask(m_eventTableView, AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_homeButton = new KVButton(root);
    m_homeButton->setGeometry(kHomeButtonMargin, root->height() - strip + kHomeButtonMargin,
                              root->width() - 2 * kHomeButtonMargin, kHomeButtonHeight);
    // A flexible top margin keeps the button pinned to the bottom edge when the root is resized.
    setAutoresizingMask(m_homeButton, AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    m_homeButton->addTarget(this, [this](Button *) { clearHomeLocation(); });
    setView(root);
}

void favouritesViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Bookmarks")));

    // Plain text order of the names, capitals before small letters.
    QList<BookmarkEvent> events;
    // With no store the list stays empty rather than failing.
    if (m_managedObjectContext)
        events = m_managedObjectContext->fetchEvents();
    // QString's operator< compares UTF-16 code units, so "Zoo" sorts before "apple". The stable
    // sort keeps the store's order among equal names.
    std::stable_sort(events.begin(), events.end(),
                     [](const BookmarkEvent &a, const BookmarkEvent &b) { return a.name < b.name; });
    m_eventsArray = events;

    // The data source is set only after m_eventsArray is filled, so the first row count is already
    // right.
    m_eventTableView->setDataSource(this);
    m_eventTableView->setDelegate(this);
}

void favouritesViewController::setupNavigation()
{
    KVBaseViewController::setupNavigation();
    navigationItem()->setLeftBarButtonItem(new BarButtonItem(localized(QStringLiteral("Close")),
                                                             BarButtonItem::Style::Bordered, this,
                                                             [this] { closePress(); }));
    // On a call before loadView the table is null, and the button reads "Edit".
    const bool editing = m_eventTableView && m_eventTableView->isEditing();
    if (editing)
        m_editBarButton = new BarButtonItem(localized(QStringLiteral("Cancel")), BarButtonItem::Style::Bordered, this,
                                            [this] { cancelPress(); });
    else
        m_editBarButton = new BarButtonItem(localized(QStringLiteral("Edit")), BarButtonItem::Style::Bordered, this,
                                            [this] { editPress(); });
    // Each call builds a new right button, so its label and action follow the table's current
    // editing state.
    navigationItem()->setRightBarButtonItem(m_editBarButton);
}

void favouritesViewController::viewWillAppear(bool animated)
{
    KVBaseViewController::viewWillAppear(animated);
    m_homeButton->setTitle(localized(QStringLiteral("Use GPS for home location")), ControlStateNormal);
    m_eventTableView->reloadData();
}

void favouritesViewController::editPress()
{
    // Going through eventTableView() builds the view first if needed. Calling setupNavigation
    // afterwards swaps "Edit" for "Cancel".
    eventTableView()->setEditing(true, true);
    setupNavigation();
}

void favouritesViewController::cancelPress()
{
    eventTableView()->setEditing(false, true);
    setupNavigation();
}

QString favouritesViewController::coordinateText(double value)
{
    // The locale's decimal number with at most three fraction digits (51.5 in English, 51,5 in
    // German); coordinates never reach a thousand, so there is nothing to group.
    const QLocale locale;
    // For example 10.0 gives "10.000", zeros are stripped to "10.", then the point is dropped to
    // leave "10". Stripping happens only when a point is present, so "100" keeps its zeros.
    QString text = locale.toString(value, 'f', 3);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(locale.zeroDigit().size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    // For example -0.0001 gives "-0.000", which is stripped to "-0" and then returned as "0".
    const QString negativeZero = locale.negativeSign() + locale.zeroDigit();
    return text == negativeZero ? locale.zeroDigit() : text;
}

int favouritesViewController::numberOfRowsInSection(TableView *, int)
{
    return int(m_eventsArray.size());
}

TableViewCell *favouritesViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kBookmarkCellIdentifier);
    if (!cell) {
        cell = new TableViewCell(TableViewCellStyle::Subtitle, kBookmarkCellIdentifier);
        const Image home = Image::named(QStringLiteral("home.png"));
        auto *button = new Button;
        button->setBackgroundImage(home, ControlStateNormal);
        button->resize(home.size().toSize());
        button->setAttribute(Qt::WA_TranslucentBackground);
        button->addTarget(this, [this](Button *sender) { setHomeButtonTapped(sender); });
        cell->setAccessoryView(button);
    }
    // The row index is used without a bounds check here, unlike in the edit and select callbacks.
    const BookmarkEvent &event = m_eventsArray.at(indexPath.row);
    // The button stands for this row's bookmark until the cell shows another.
    if (QWidget *button = cell->accessoryView())
        button->setProperty(kBookmarkIdProperty, event.id);
    // The detail line joins latitude and longitude with ", ", as in "51.5, -0.127".
    cell->textLabel()->setText(event.name);
    cell->detailTextLabel()->setText(QStringLiteral("%1, %2").arg(coordinateText(event.lat), coordinateText(event.lon)));
    return cell;
}

bool favouritesViewController::canEditRowAtIndexPath(TableView *, const IndexPath &)
{
    return true;
}

void favouritesViewController::commitEditingStyle(TableView *tableView, TableViewCellEditingStyle style,
                                                  const IndexPath &indexPath)
{
    // Only deletion is handled. An out-of-range row is ignored, so the store, the array and the
    // table stay in step.
    if (style != TableViewCellEditingStyle::Delete || indexPath.row < 0 || indexPath.row >= m_eventsArray.size())
        return;
    // The bookmark is copied because removeAt below would invalidate a reference into the array.
    const BookmarkEvent event = m_eventsArray.at(indexPath.row);
    if (m_managedObjectContext)
        m_managedObjectContext->deleteEvent(event.id);
    m_eventsArray.removeAt(indexPath.row);
    // The row leaves the table before the save is tried. A failed save is only logged, so the list
    // and the on-screen table never disagree.
    tableView->deleteRowsAtIndexPaths({indexPath}, TableViewRowAnimation::Right);
    QString error;
    if (m_managedObjectContext && !m_managedObjectContext->save(&error))
        platform::log(QStringLiteral("Bookmark deletion not saved (kept for the next save): %1").arg(error));
}

void favouritesViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= m_eventsArray.size())
        return;
    // With no delegate the screen still closes, but the map is not moved.
    if (FavoritesViewDelegate *delegate = m_delegate.get())
        delegate->zoomMap(m_eventsArray.at(indexPath.row));
    tableView->deselectRowAtIndexPath(indexPath, true);
    dismissViewController(true);
}

void favouritesViewController::setHomeButtonTapped(Button *sender)
{
    if (!sender)
        return;
    bool ok = false;
    // The id is looked up rather than a row index, so a button still finds its bookmark after
    // earlier rows were deleted. An id no longer in the list does nothing.
    const qint64 id = sender->property(kBookmarkIdProperty).toLongLong(&ok);
    if (!ok)
        return;
    const auto it = std::find_if(m_eventsArray.cbegin(), m_eventsArray.cend(),
                                 [id](const BookmarkEvent &e) { return e.id == id; });
    if (it != m_eventsArray.cend())
        setHomeLocation(*it);
}

void favouritesViewController::setHomeLocation(const BookmarkEvent &bookmark)
{
    UserDefaults &defaults = UserDefaults::standard();
    // The doubles are narrowed to float for storage, which can lose precision past about seven
    // significant digits.
    defaults.setFloat(float(bookmark.lat), kHomeLatKey);
    defaults.setFloat(float(bookmark.lon), kHomeLonKey);
    defaults.setFloat(float(bookmark.latspan), kHomeLatSpanKey);
    defaults.setFloat(float(bookmark.lonspan), kHomeLonSpanKey);
    defaults.setBool(true, kHomeLocationKey);
    // Synchronizing at once means the setting survives even if the app is killed before the next
    // start.
    defaults.synchronize();
    InformationPanel::showPanelInView(
        view(), InformationPanelType::Information, localized(QStringLiteral("Home Location Set")),
        platform::format(localized(QStringLiteral("When you next start the app it will zoom to this location. \n %@")),
                         {bookmark.name}),
        kPanelSeconds);
}

void favouritesViewController::clearHomeLocation()
{
    UserDefaults &defaults = UserDefaults::standard();
    // Only the flag is cleared. The stored coordinates and spans stay, and are unused until a
    // house button sets the flag again.
    defaults.setBool(false, kHomeLocationKey);
    defaults.synchronize();
    InformationPanel::showPanelInView(view(), InformationPanelType::Information,
                                      localized(QStringLiteral("Home Location Set")),
                                      localized(QStringLiteral("When you next start the app it will zoom to your GPS location.")),
                                      kPanelSeconds);
}
