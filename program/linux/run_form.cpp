#include "program/linux/run_form.h"

#include <QCoreApplication>
#include <QTimer>

#include "program/linux/headless_application.h"
#include "program/linux/headless_form.h"

namespace vask {

int RunForm(Application& application, FormHost& host, FormDriver& driver,
            const std::function<void(TForm1&)>& start) {
    TForm1 form(application, host);
    driver.Bind(form);
    form.FormCreate();
    QTimer::singleShot(0, &driver, [&form, start] { start(form); });
    return QCoreApplication::exec();
}

int RunHeadless() {
    HeadlessApplication application;
    HeadlessForm host(application);
    return RunForm(application, host, host.Driver(), [](TForm1& form) { form.FormShow(); });
}

}  // namespace vask
