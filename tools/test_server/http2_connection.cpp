// HTTP/2 over an accepted TLS connection, through nghttp2's server session.
// Answers are whole: the slow, truncated and hanging behaviours are
// HTTP/1.1 only.

#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "tools/test_server/connection.h"

namespace quorvane::test_server::detail {
namespace {

// Holds one exchange from its opening header frame until the stream closes. The answer's body
// stays here because nghttp2 pulls it through read_body after respond has returned.
struct Stream {
    TestRequest request;
    std::string authority;
    std::string body;  // the answer's body
    // Bytes of the body already handed to nghttp2. It never passes body.size(), so the subtraction
    // in read_body cannot wrap.
    std::size_t sent = 0;
};

// The user pointer behind the callbacks, living on the stack of serve_http2. A std::map keeps a
// reference to one stream valid while others are added.
struct Session {
    Connection* connection = nullptr;
    const Dispatch* dispatch = nullptr;
    nghttp2_session* session = nullptr;
    std::map<std::int32_t, Stream> streams;
};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Takes the whole block or fails, so nghttp2 never has to resend a remainder. A failure makes
// nghttp2_session_send return an error, which ends the loop in serve_http2.
ssize_t send_bytes(nghttp2_session*, const std::uint8_t* data, size_t length, int, void* user) {
    auto* s = static_cast<Session*>(user);
    if (!s->connection->write_all(std::string_view(reinterpret_cast<const char*>(data), length))) {
        return NGHTTP2_ERR_CALLBACK_FAILURE;
    }
    return static_cast<ssize_t>(length);
}

int begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    auto* s = static_cast<Session*>(user);
    // Only headers that open a request create an entry. Trailers come under another category and
    // join the request already stored.
    if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
        s->streams[frame->hd.stream_id].request.protocol = "HTTP/2";
    }
    return 0;
}

int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name, size_t name_length,
              const std::uint8_t* value, size_t value_length, std::uint8_t, void* user) {
    auto* s = static_cast<Session*>(user);
    auto it = s->streams.find(frame->hd.stream_id);
    if (it == s->streams.end()) return 0;
    std::string n(reinterpret_cast<const char*>(name), name_length);
    std::string v(reinterpret_cast<const char*>(value), value_length);
    TestRequest& r = it->second.request;
    // Pseudo-headers go to their own fields and others, such as :scheme, are dropped. Ordinary
    // headers keep their order of arrival, duplicates included.
    if (n == ":method")
        r.method = v;
    else if (n == ":path")
        r.target = v;
    else if (n == ":authority")
        it->second.authority = v;
    else if (n.empty() || n[0] != ':')
        r.headers.emplace_back(std::move(n), std::move(v));
    return 0;
}

int on_data(nghttp2_session*, std::uint8_t, std::int32_t stream_id, const std::uint8_t* data, size_t length,
            void* user) {
    auto* s = static_cast<Session*>(user);
    auto it = s->streams.find(stream_id);
    if (it != s->streams.end()) it->second.request.body.append(reinterpret_cast<const char*>(data), length);
    return 0;
}

ssize_t read_body(nghttp2_session*, std::int32_t stream_id, std::uint8_t* out, size_t length,
                  std::uint32_t* flags, nghttp2_data_source*, void* user) {
    auto* s = static_cast<Session*>(user);
    auto it = s->streams.find(stream_id);
    if (it == s->streams.end()) {
        *flags |= NGHTTP2_DATA_FLAG_EOF;
        return 0;
    }
    Stream& st = it->second;
    // nghttp2 calls again until the end flag is set. With 16384 bytes of room, a body of 40000
    // leaves as 16384, 16384 and 7232, and the third call sets the flag.
    const std::size_t n = std::min(length, st.body.size() - st.sent);
    std::memcpy(out, st.body.data() + st.sent, n);
    st.sent += n;
    if (st.sent == st.body.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
    return static_cast<ssize_t>(n);
}

// Runs once the request is complete. The handler is called right here, so the connection's other
// streams wait until it returns.
void respond(Session& s, std::int32_t stream_id) {
    Stream& st = s.streams[stream_id];
    TestRequest& r = st.request;
    // HTTP/2 headers travel in a compressed binary form, so the raw text is rebuilt from the
    // decoded fields in the style of HTTP/1.1.
    r.raw = r.method + " " + r.target + " HTTP/2\r\n";
    if (!st.authority.empty()) r.raw += ":authority: " + st.authority + "\r\n";
    for (const auto& [n, v] : r.headers)
        r.raw += n + ": " + v + "\r\n";
    r.raw += "\r\n" + r.body;
    TestResponse answer = (*s.dispatch)(r);
    st.body = std::move(answer.body);
    std::vector<std::pair<std::string, std::string>> fields;
    fields.emplace_back(":status", std::to_string(answer.status));
    bool has_length = false;
    for (auto& [n, v] : answer.headers) {
        std::string name = n;
        std::transform(name.begin(), name.end(), name.begin(), lower);
        // HTTP/2 forbids these connection-level headers and requires lower-case names, while
        // handlers may write either case.
        if (name == "connection" || name == "transfer-encoding" || name == "keep-alive") continue;
        has_length = has_length || name == "content-length";
        fields.emplace_back(std::move(name), v);
    }
    if (!has_length) fields.emplace_back("content-length", std::to_string(st.body.size()));
    std::vector<nghttp2_nv> nva;
    // Takes pointers into the strings of fields, so nothing may be added to it from here on.
    // Without the no-copy flags nghttp2 copies names and values during the submit, so both vectors
    // may die on return.
    for (auto& [n, v] : fields) {
        nva.push_back({reinterpret_cast<std::uint8_t*>(n.data()), reinterpret_cast<std::uint8_t*>(v.data()),
                       n.size(), v.size(), NGHTTP2_NV_FLAG_NONE});
    }
    nghttp2_data_provider provider{};
    provider.read_callback = read_body;
    // A null provider ends the stream with the header frame, so read_body is never called for an
    // empty body.
    nghttp2_submit_response(s.session, stream_id, nva.data(), nva.size(),
                            st.body.empty() ? nullptr : &provider);
}

int on_frame(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    auto* s = static_cast<Session*>(user);
    // A request without a body ends on its HEADERS frame, one with a body on its last DATA frame
    // or on trailers. By this call nghttp2 has already delivered that frame's headers or data.
    const bool request_frame = frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA;
    if (request_frame && (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0 &&
        s->streams.count(frame->hd.stream_id) != 0) {
        respond(*s, frame->hd.stream_id);
    }
    return 0;
}

int on_close(nghttp2_session*, std::int32_t stream_id, std::uint32_t, void* user) {
    static_cast<Session*>(user)->streams.erase(stream_id);
    return 0;
}

}  // namespace

void serve_http2(Connection& connection, const Dispatch& dispatch) {
    Session s;
    s.connection = &connection;
    s.dispatch = &dispatch;
    nghttp2_session_callbacks* callbacks = nullptr;
    nghttp2_session_callbacks_new(&callbacks);
    nghttp2_session_callbacks_set_send_callback(callbacks, send_bytes);
    nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, begin_headers);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, on_header);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, on_data);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, on_frame);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, on_close);
    nghttp2_session_server_new(&s.session, callbacks, &s);
    // The session keeps its own copy of the callback table.
    nghttp2_session_callbacks_del(callbacks);
    // A server's first frame must be SETTINGS; an empty list keeps the protocol's defaults.
    nghttp2_submit_settings(s.session, NGHTTP2_FLAG_NONE, nullptr, 0);
    std::string buffer;
    // Sends before it reads: the first pass flushes the SETTINGS, and later ones flush the answers
    // that the previous nghttp2_session_mem_recv queued. Reading first could leave both ends
    // waiting for each other.
    while (nghttp2_session_send(s.session) == 0 &&
           (nghttp2_session_want_read(s.session) != 0 || nghttp2_session_want_write(s.session) != 0)) {
        buffer.clear();
        if (!connection.read_some(buffer)) break;
        if (nghttp2_session_mem_recv(s.session, reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                     buffer.size()) < 0) {
            break;
        }
    }
    nghttp2_session_del(s.session);
}

}  // namespace quorvane::test_server::detail
