#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow frmOrn;
    frmOrn.setObjectName("frmOrn");
    frmOrn.resize(1024, 768);
    frmOrn.show();
    return app.exec();
}
