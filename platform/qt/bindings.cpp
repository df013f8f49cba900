// platform/qt/bindings.cpp
#include "platform/qt/bindings.h"

#include <clocale>

#include "platform/gdi.h"
#include "platform/message_box.h"
#include "platform/qt/delivery_binding.h"
#include "platform/qt/message_box_presenter.h"
#include "platform/qt/painter_surface.h"
#include "platform/window.h"

namespace platform::qt {

void install_qt_bindings() {
    // Made once and never destroyed: messages, boxes and DCs may still be
    // asked for while statics are torn down at exit.
    static const bool installed = [] {
        platform::window::set_binding(new QtDeliveryBinding);
        platform::message_box::set_presenter(new QtMessageBoxPresenter);
        platform::gdi::set_device_factory(new QtDeviceFactory);
        return true;
    }();
    (void)installed;
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace platform::qt
