// The claim on the account file: QLockFile for who holds it, in a folder that only the user may
// write, and QLocalServer for the call to the front.
#include "ui/linux/account_file_claim.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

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

Text bytesOf(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Why the folder may not hold the claim, empty when it may: in a folder that another user may
// write (or swap for a link), a lock planted there would keep every window from opening.
Text folderProblem(const Text& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return "无法创建文件夹 " + folder;
    }
    if (S_ISLNK(info.st_mode)) {
        return folder + " 是符号链接";
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder + " 不是文件夹";
    }
    if (info.st_uid != ::geteuid()) {
        return "文件夹 " + folder + " 属于其他用户";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "其他用户可以写入文件夹 " + folder;
    }
    return {};
}

QString keyOf(const QString& folder, const Text& path) {
    const Text canonical = canonicalPath(path);
    const QByteArray digest =
        QCryptographicHash::hash(
            QByteArray(canonical.data(), static_cast<qsizetype>(canonical.size())),
            QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    // The user's id keeps two users' claims apart in a shared temporary folder; the socket's
    // path stays well within the 108 bytes that a local socket's name may take.
    return folder + QStringLiteral("/quorvel-window-") + QString::number(::getuid()) +
           QLatin1Char('-') + QString::fromLatin1(digest);
}

}  // namespace

AccountFileClaim::AccountFileClaim(const Text& path) {
    const QString folder = runtimeFolder(&problem_);
    if (folder.isEmpty()) {
        return;
    }
    key_ = keyOf(folder, path);
    lock_ = std::make_unique<QLockFile>(key_ + QStringLiteral(".lock"));
    // A live holder's lock never ages into a stale one: only a dead process's lock is stale.
    lock_->setStaleLockTime(0);
}

AccountFileClaim::~AccountFileClaim() {
    release();
}

QString AccountFileClaim::runtimeFolder(Text* problem) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && folderProblem(runtime.toStdString()).empty()) {
        return QFile::decodeName(runtime);
    }
    // The shared temporary folder itself is open to every user: the claim goes into a folder of
    // the user's own inside it.
    const Text own = bytesOf(QDir::tempPath()) + "/quorvel-" + std::to_string(::geteuid());
    ::mkdir(own.c_str(), S_IRWXU);  // one that is there already is judged as it is
    const Text why = folderProblem(own);
    if (!why.empty()) {
        if (problem != nullptr) {
            *problem = why;
        }
        return {};
    }
    return QFile::decodeName(QByteArray::fromStdString(own));
}

bool AccountFileClaim::claim() {
    if (!lock_) {
        return true;  // problem_ says why
    }
    if (lock_->isLocked()) {
        return true;
    }
    problem_.clear();
    if (lock_->tryLock(0)) {
        listen();
        return true;
    }
    const Text lockFile = bytesOf(key_) + ".lock";
    if (lock_->error() != QLockFile::LockFailedError) {
        problem_ = "无法创建锁文件 " + lockFile;  // better two windows than none
        return true;
    }
    // Another user's lock holds no window of this user's: a window of that user's cannot be the
    // one to come forward.
    struct stat info {};
    if (::lstat(lockFile.c_str(), &info) == 0 && info.st_uid != ::geteuid()) {
        problem_ = "锁文件 " + lockFile + " 属于其他用户";
        return true;
    }
    askHolderToShow();
    return false;
}

void AccountFileClaim::release() {
    server_.reset();
    if (lock_ && lock_->isLocked()) {
        lock_->unlock();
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
