#include "core/pdf/detail/worker/PdfPageWorkers.h"

#include "core/common/Cancelled.h"
#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/poppler/PdfWorkDeadline.h"
#include "core/pdf/detail/worker/PdfPageWork.h"
#include "core/pdf/detail/worker/PdfWorkerChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace orvane::pdf::detail {
namespace {

namespace fs = std::filesystem;

constexpr const char* workerName = "orvane-page-worker";
// The descriptor a worker reads its requests from.
constexpr int workerSocket = 3;
// How often a request waiting for a worker or its reply looks at its deadline and its cancel.
constexpr std::chrono::milliseconds waitSlice{50};

// The worker beside the running program (installed), else where this build put it (tests,
// benchmarks).
std::optional<fs::path> workerProgram()
{
    std::error_code error;
    const auto self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = self.parent_path() / workerName;
        if (access(beside.c_str(), X_OK) == 0) {
            return beside;
        }
    }
    const fs::path built = ORVANE_PAGE_WORKER_PATH;
    if (access(built.c_str(), X_OK) == 0) {
        return built;
    }
    return std::nullopt;
}

struct Worker {
    pid_t pid = -1;
    // The process that started the worker: a child forked from it (a test's death test) holds
    // copies of the pool's descriptors, and must neither use nor end the worker.
    pid_t owner = getpid();
    OwnedFd socket;
    // The document the worker keeps loaded for drawing; 0 for none.
    std::uint64_t documentKey = 0;

    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Ends the worker at once, whatever it is doing, and collects it.
    ~Worker()
    {
        if (pid > 0 && owner == getpid()) {
            kill(pid, SIGKILL);
            socket = OwnedFd();
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
};

std::unique_ptr<Worker> startWorker()
{
    static const auto program = workerProgram();
    if (!program) {
        return nullptr;
    }
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return nullptr;
    }
    OwnedFd ours(ends[0]);
    OwnedFd theirs(ends[1]);
    if (theirs.get() == workerSocket) {
        // dup2 onto itself would keep close-on-exec set.
        theirs = OwnedFd(fcntl(theirs.get(), F_DUPFD_CLOEXEC, workerSocket + 1));
        if (!theirs.isOpen()) {
            return nullptr;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), workerSocket);
    // Nothing else of the program's reaches the worker.
    posix_spawn_file_actions_addclosefrom_np(&actions, workerSocket + 1);
    std::string path = program->string();
    std::string flag = "--serve";
    char* arguments[] = {path.data(), flag.data(), nullptr};
    auto worker = std::make_unique<Worker>();
    const int failed =
        posix_spawn(&worker->pid, path.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        worker->pid = -1;
        return nullptr;
    }
    worker->socket = std::move(ours);
    return worker;
}

// The process's workers. One pool for the process, as the workers are processes of its own: every
// document, thread and run shares them, and none waits for another past a free worker.
class WorkerPool {
  public:
    static WorkerPool& shared()
    {
        static WorkerPool pool;
        return pool;
    }

    // A worker of its own for one request, preferring one that keeps `documentKey`; null when
    // none can be started. Throws CancelledError when `shouldCancel` answers true while every
    // worker is busy.
    std::unique_ptr<Worker> take(std::uint64_t documentKey, const WorkerCancel& shouldCancel)
    {
        std::unique_lock lock(m_mutex);
        forgetInheritedWorkers();
        while (!m_freed.wait_for(lock, waitSlice,
                                 [&] { return !m_idle.empty() || m_running < m_limit; })) {
            stopIfCancelled(shouldCancel);
        }
        if (!m_idle.empty()) {
            auto kept = std::find_if(m_idle.begin(), m_idle.end(), [&](const auto& worker) {
                return documentKey != 0 && worker->documentKey == documentKey;
            });
            if (kept == m_idle.end()) {
                kept = m_idle.end() - 1;
            }
            auto worker = std::move(*kept);
            m_idle.erase(kept);
            return worker;
        }
        ++m_running;
        lock.unlock();
        auto worker = startWorker();
        if (!worker) {
            lock.lock();
            --m_running;
            m_freed.notify_one();
        }
        return worker;
    }

    void giveBack(std::unique_ptr<Worker> worker)
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(worker));
        m_freed.notify_one();
    }

    // Ends a worker that failed its request, and starts a fresh one in its place so that the next
    // request finds one warm.
    void end(std::unique_ptr<Worker> worker)
    {
        worker.reset();
        auto fresh = startWorker();
        std::lock_guard lock(m_mutex);
        if (fresh) {
            m_idle.push_back(std::move(fresh));
        } else {
            --m_running;
        }
        m_freed.notify_one();
    }

    void warm()
    {
        {
            std::lock_guard lock(m_mutex);
            forgetInheritedWorkers();
            if (m_running > 0) {
                return;
            }
            ++m_running;
        }
        auto worker = startWorker();
        std::lock_guard lock(m_mutex);
        if (worker) {
            m_idle.push_back(std::move(worker));
        } else {
            --m_running;
        }
        m_freed.notify_one();
    }

  private:
    // A forked child starts a pool of its own (its copies of the workers are left alone).
    void forgetInheritedWorkers()
    {
        if (m_owner != getpid()) {
            m_owner = getpid();
            m_idle.clear();
            m_running = 0;
        }
    }

    WorkerPool() : m_limit(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4)) {}

    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::vector<std::unique_ptr<Worker>> m_idle;
    // Workers started and not ended, idle or at work.
    std::size_t m_running = 0;
    const std::size_t m_limit;
    pid_t m_owner = getpid();
};

// The processor time a worker has used; zero when it cannot be read.
std::chrono::nanoseconds processTime(pid_t pid)
{
    clockid_t clock{};
    timespec time{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &time) != 0) {
        return {};
    }
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

enum class Awaited { reply, failure, cancel };

// Waits until the worker's reply starts; a failure once the worker has used processor time past
// `timeLimit`, or the clock passed `deadline`. The worker's own deadline counts its processor
// time, and so does this one: on a busy machine a page that ends in its time is not ended for
// waiting its turn.
Awaited awaitReply(const Worker& worker, std::chrono::nanoseconds timeLimit,
                   std::chrono::steady_clock::time_point deadline, const WorkerCancel& shouldCancel)
{
    for (;;) {
        if (shouldCancel && shouldCancel()) {
            return Awaited::cancel;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || processTime(worker.pid) > timeLimit) {
            return Awaited::failure;
        }
        pollfd ready{worker.socket.get(), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        const int result = poll(&ready, 1, static_cast<int>(std::min(left, waitSlice).count()) + 1);
        if (result > 0) {
            return Awaited::reply;
        }
        if (result < 0 && errno != EINTR) {
            return Awaited::failure;
        }
    }
}

// Sends one request and waits for its reply within the deadline; the worker goes back to the pool
// only after a reply, and is ended otherwise (also when the request is cancelled: its work stops
// with it).
template <typename Result, typename Read>
WorkerAnswer<Result> ask(std::uint64_t documentKey,
                         const std::function<std::pair<std::string, OwnedFd>(Worker&)>& write,
                         std::chrono::nanoseconds work, const WorkerCancel& shouldCancel, Read read)
{
    auto& pool = WorkerPool::shared();
    stopIfCancelled(shouldCancel);
    auto worker = pool.take(documentKey, shouldCancel);
    if (!worker) {
        return {};
    }
    const auto wait = pageWorkerWait(work);
    const auto start = std::chrono::steady_clock::now();
    // By the clock, a worker that gets no processor time (a stopped or starved process) is ended
    // too, at a few times its wait.
    const auto deadline = start + 4 * wait;
    const auto [request, bytesFile] = write(*worker);
    std::optional<WorkerMessage> reply;
    if (sendMessage(worker->socket.get(), request, bytesFile.get(), deadline)) {
        const auto awaited =
            awaitReply(*worker, processTime(worker->pid) + wait, deadline, shouldCancel);
        if (awaited == Awaited::cancel) {
            pool.end(std::move(worker));
            throw CancelledError();
        }
        if (awaited == Awaited::reply) {
            reply = receiveMessage(worker->socket.get(), maxPageWorkReplyBytes, deadline);
        }
    }
    if (!reply) {
        pool.end(std::move(worker));
        return {};
    }
    MessageReader reader(reply->body);
    WorkerAnswer<Result> answer;
    const auto status = reader.take<PageWorkStatus>();
    if (status == PageWorkStatus::failed) {
        const auto code = reader.take<std::int32_t>();
        answer.failure = static_cast<PdfDocumentError>(code);
        if (!reader.isOk() || code < static_cast<int>(PdfDocumentError::notPdf) ||
            code > static_cast<int>(PdfDocumentError::cannotRender)) {
            answer.failure = PdfDocumentError::cannotRender;
        }
    } else if (status == PageWorkStatus::done) {
        answer.result = read(reader, std::move(reply->passed));
    }
    if (!answer.result && !answer.failure) {
        // A reply that does not read is a worker gone wrong.
        pool.end(std::move(worker));
        return {};
    }
    pool.giveBack(std::move(worker));
    return answer;
}

std::optional<PopplerPixels> readPixels(MessageReader& reader, OwnedFd memory, bool gray)
{
    PopplerPixels pixels;
    pixels.width = reader.take<std::int32_t>();
    pixels.height = reader.take<std::int32_t>();
    pixels.bytesPerRow = reader.take<std::int32_t>();
    pixels.isWhole = reader.take<std::uint8_t>() != 0;
    const long long perPixel = gray ? 1 : 4;
    if (!reader.isOk() || !memory.isOpen() || pixels.width <= 0 || pixels.height <= 0 ||
        pixels.bytesPerRow != pixels.width * perPixel ||
        static_cast<long long>(pixels.width) * pixels.height > PdfDrawingLimits::maxPixelCount) {
        return std::nullopt;
    }
    const auto size =
        static_cast<std::size_t>(pixels.bytesPerRow) * static_cast<std::size_t>(pixels.height);
    struct stat status {};
    if (fstat(memory.get(), &status) != 0 || status.st_size < static_cast<off_t>(size)) {
        return std::nullopt;
    }
    // Mapped in one go: faulting the pages in one by one cost more than the copy.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, memory.get(), 0);
    if (mapped == MAP_FAILED) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(mapped);
    pixels.pixels.assign(bytes, bytes + size);
    munmap(mapped, size);
    return pixels;
}

std::optional<PopplerPageText> readText(MessageReader& reader)
{
    // The smallest a word takes in a reply: its text's length, four numbers and a flag.
    constexpr std::size_t smallestWord = sizeof(std::uint64_t) + 4 * sizeof(double) + 1;
    PopplerPageText text;
    text.isWhole = reader.take<std::uint8_t>() != 0;
    text.text = reader.takeText();
    const auto count = reader.take<std::uint64_t>();
    if (!reader.isOk() || count > maxPageWorkReplyBytes / smallestWord) {
        return std::nullopt;
    }
    for (std::uint64_t i = 0; i < count && reader.isOk(); ++i) {
        PopplerWord word;
        word.text = reader.takeText();
        word.x = reader.take<double>();
        word.y = reader.take<double>();
        word.width = reader.take<double>();
        word.height = reader.take<double>();
        word.hasSpaceAfter = reader.take<std::uint8_t>() != 0;
        text.words.push_back(std::move(word));
    }
    if (!reader.isOk()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

std::chrono::nanoseconds pageWorkerWait(std::chrono::nanoseconds work)
{
    // The margin covers starting poppler on the document and sending the pixels back; a worker
    // cut short by its own deadline answers well within it.
    constexpr std::chrono::milliseconds margin{500};
    return WorkDeadline::stretch * (std::max(work, std::chrono::nanoseconds{}) + margin);
}

std::uint64_t newWorkerDocumentKey()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

WorkerAnswer<PopplerPixels> drawInWorker(std::uint64_t key, const std::string& bytes, int pageIndex,
                                         double dpi, bool gray, std::chrono::nanoseconds work,
                                         const WorkerCancel& shouldCancel)
{
    const auto write = [&](Worker& worker) {
        MessageWriter request;
        request.put(PageWorkKind::draw);
        request.put<std::int64_t>(work.count());
        request.put<std::uint64_t>(key);
        const bool sendsBytes = worker.documentKey != key;
        request.put<std::uint8_t>(sendsBytes ? 1 : 0);
        OwnedFd bytesFile;
        if (sendsBytes) {
            request.put<std::uint64_t>(bytes.size());
            bytesFile = memoryFileOf(bytes);
            // The worker drops the document it had for this one, loaded or not.
            worker.documentKey = key;
        }
        request.put<std::int32_t>(pageIndex);
        request.put<double>(dpi);
        request.put<std::uint8_t>(gray ? 1 : 0);
        return std::pair{std::move(request.body()), std::move(bytesFile)};
    };
    return ask<PopplerPixels>(key, write, work, shouldCancel,
                              [gray](MessageReader& reader, OwnedFd memory) {
                                  return readPixels(reader, std::move(memory), gray);
                              });
}

WorkerAnswer<PopplerPageText> readTextInWorker(const std::string& bytes,
                                               std::chrono::nanoseconds work)
{
    const auto write = [&](Worker&) {
        MessageWriter request;
        request.put(PageWorkKind::readText);
        request.put<std::int64_t>(work.count());
        request.put<std::uint64_t>(bytes.size());
        return std::pair{std::move(request.body()), memoryFileOf(bytes)};
    };
    return ask<PopplerPageText>(0, write, work, {},
                                [](MessageReader& reader, OwnedFd) { return readText(reader); });
}

void warmPageWorkers()
{
    WorkerPool::shared().warm();
}

} // namespace orvane::pdf::detail
