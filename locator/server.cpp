/*
 * Ties the library's three classes to one COM server object: what is registered for them and which
 * factory makes each.
 */
#include "locator/server.h"

#include "locator/dev_udp_locator.h"
#include "locator/dev_usb_locator.h"
#include "locator/locator_interfaces.h"
#include "locator/site_connection.h"

namespace locator {

// Builds the server on the first call and returns the same object after that. Initialisation of a
// local static is thread-safe in C++, so first calls from several threads still build one server.
com::InprocServer& LocatorServer() {
    // A class needs an entry in both lists under the same CLSID: the registration gives its
    // ProgIDs and threading model, the factory map the way to make it. The two locators use
    // singleton factories, while site connections use the plain one, because each object stands
    // for its own record.
    static com::InprocServer server(
        com::ServerRegistration{
            .appId = kLocatorAppId,
            .appIdName = "QVXDeviceLocator",
            .libraryFileName = "liblocator.so",
            .typeLibId = LIBID_QVXDeviceLocator,
            .typeLibVersion = "1.0",
            .typeLibDescription = "QVXDeviceLocator 1.0 Type Library",
            .interfaces = {{IDevUDPLocator::kIid, "IDevUDPLocator"},
                           {_IDevUDPLocatorEvents::kIid, "_IDevUDPLocatorEvents"},
                           {IDevUSBLocator::kIid, "IDevUSBLocator"},
                           {_IDevUSBLocatorEvents::kIid, "_IDevUSBLocatorEvents"},
                           {IDevSiteConnection::kIid, "IDevSiteConnection"}},
            .classes = {{CLSID_DevUDPLocator,
                         "QVXDeviceLocator.DevUDPLocator.1",
                         "QVXDeviceLocator.DevUDPLocator",
                         "DevUDPLocator Object",
                         "apartment"},
                        {CLSID_DevUSBLocator,
                         "QVXDeviceLocator.DevUSBLocator.1",
                         "QVXDeviceLocator.DevUSBLocator",
                         "DevUSBLocator Object",
                         "apartment"},
                        {CLSID_CCOMQVXSiteConnection,
                         "QVXDeviceLocator.COMQVXSiteConnection.1",
                         "QVXDeviceLocator.COMQVXSiteConnection",
                         "CCOMQVXSiteConnection Object",
                         "free"}},
        },
        {{CLSID_DevUDPLocator, com::SingletonFactoryOf<DevUDPLocator>()},
         {CLSID_DevUSBLocator, com::SingletonFactoryOf<DevUSBLocator>()},
         {CLSID_CCOMQVXSiteConnection, com::FactoryOf<CCOMQVXSiteConnection>()}});
    return server;
}

}  // namespace locator
