#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

struct sd_bus;

namespace tollmeter {

class RunLoop;

// A connection to the user's session bus (D-Bus), through sd-bus: the bus
// that DBUS_SESSION_BUS_ADDRESS names, else $XDG_RUNTIME_DIR/bus. The
// desktop's docks and notification server listen there.
//
// Messages are queued and written without waiting for any answer; answers
// and the bus's own messages are read on the run loop the connection is
// attached to. A dock drops what a sender told it once that sender leaves
// the bus, so a program that shows something there keeps its connection
// open for as long as it runs. Use from one thread.
class SessionBus {
public:
    // Connects; nullptr when there is no session bus or it refuses the
    // connection, with `failure` (when given) saying why.
    static std::unique_ptr<SessionBus> connect(std::string* failure = nullptr);

    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Reads what arrives on `loop`: the answers to calls and the bus's own
    // messages. Once the bus closes the connection, connected() is false and
    // the loop no longer watches it.
    void attach(RunLoop& loop);

    // Runs `hook` on the loop after each round of input has been handled,
    // never from inside flush(): what the handlers of messages only note
    // can be acted on there, without running inside another sending. The
    // hook may end the connection.
    void setAfterInput(std::function<void()> hook) { m_afterInput = std::move(hook); }

    // False once the bus has closed the connection (or it failed).
    bool connected() const;

    // Writes every queued message to the bus, waiting (for a moment at
    // most) while the socket is full. False when the connection failed,
    // with `failure` (when given) saying why.
    bool flush(std::string* failure = nullptr);

    // The sd-bus connection, for building messages.
    sd_bus* get() const { return m_bus; }

private:
    explicit SessionBus(sd_bus* bus) : m_bus(bus) {}
    // Handles everything that has arrived.
    void dispatch();

    sd_bus* m_bus = nullptr;
    RunLoop* m_loop = nullptr;
    // The descriptor the loop waits on, as it was when attached.
    int m_fd = -1;
    bool m_closed = false;
    std::function<void()> m_afterInput;
};

}  // namespace tollmeter
