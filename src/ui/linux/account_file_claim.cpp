// The claim on the account file: QLockFile for who holds it, QLocalServer for the call to the
// front.
#include "ui/linux/account_file_claim.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace quorvel {

namespace {

// How long a later start waits for the holder to take its call; a holder that is alive takes it
// within milliseconds, one that hangs must not hang the start.
constexpr int kCallMs = 2000;

// The file as one path: its own link and its folder's links followed, the folder absolute.
Text canonicalPath(const Text& path) {
    if (char* whole = ::realpath(path.c_str(), nullptr)) {
        Text resolved = whole;
        std::free(whole);
        return resolved;
    }
    const std::size_t slash = path.rfind('/');
    const Text folder = slash == Text::npos ? Text(".")
                        : slash == 0        ? Text("/")
                                            : path.substr(0, slash);
    const Text name = slash == Text::npos ? path : path.substr(slash + 1);
    if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
        Text canonical = resolved;
        std::free(resolved);
        return (canonical == "/" ? Text() : canonical) + "/" + name;
    }
    return path;
}

QString keyOf(const Text& path) {
    const Text canonical = canonicalPath(path);
    const QByteArray digest =
        QCryptographicHash::hash(
            QByteArray(canonical.data(), static_cast<qsizetype>(canonical.size())),
            QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    // The user's id keeps two users' claims apart in a shared temporary folder; the socket's
    // path stays well within the 108 bytes that a local socket's name may take.
    return AccountFileClaim::runtimeFolder() + QStringLiteral("/quorvel-window-") +
           QString::number(::getuid()) + QLatin1Char('-') + QString::fromLatin1(digest);
}

}  // namespace

AccountFileClaim::AccountFileClaim(const Text& path)
    : key_(keyOf(path)), lock_(key_ + QStringLiteral(".lock")) {
    // A live holder's lock never ages into a stale one: only a dead process's lock is stale.
    lock_.setStaleLockTime(0);
}

AccountFileClaim::~AccountFileClaim() {
    release();
}

QString AccountFileClaim::runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
        return runtime;
    }
    return QDir::tempPath();
}

bool AccountFileClaim::claim() {
    if (lock_.isLocked()) {
        return true;
    }
    if (lock_.tryLock(0)) {
        listen();
        return true;
    }
    if (lock_.error() != QLockFile::LockFailedError) {
        return true;  // no lock can be made here: better two windows than none
    }
    askHolderToShow();
    return false;
}

void AccountFileClaim::release() {
    server_.reset();
    if (lock_.isLocked()) {
        lock_.unlock();
    }
}

void AccountFileClaim::listen() {
    const QString name = key_ + QStringLiteral(".socket");
    // A socket that a killed holder left is in the way; the lock says that no one serves it.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* caller = server_->nextPendingConnection()) {
            QObject::connect(caller, &QLocalSocket::disconnected, caller,
                             &QLocalSocket::deleteLater);
            caller->disconnectFromServer();
            if (show_) {
                show_();
            }
        }
    });
    server_->listen(name);
}

void AccountFileClaim::askHolderToShow() const {
    QLocalSocket call;
    call.connectToServer(key_ + QStringLiteral(".socket"));
    if (call.waitForConnected(kCallMs)) {
        call.disconnectFromServer();
        if (call.state() != QLocalSocket::UnconnectedState) {
            call.waitForDisconnected(kCallMs);
        }
    }
}

}  // namespace quorvel
