// Telnet for the caller's socket, negotiating the way RFC 1143 keeps loops out: a
// request for the state an option is already in gets no answer.
#include "platform/line/line_telnet.h"

namespace {

enum Mode : uint8_t { Data, Command, Option, Subnegotiation, SubnegotiationIac };

bool WeOffer(uint8_t option) {
  return option == TelnetEcho || option == TelnetSga || option == TelnetBinary;
}

bool WeAccept(uint8_t option) { return option == TelnetBinary || option == TelnetSga; }

void Say(std::string& out, uint8_t verb, uint8_t option) {
  out += static_cast<char>(TelnetIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

// A request for an option we do not take is refused once; repeating it is no new
// question, and answering every repeat would let a caller fill our output at will.
void Refuse(TelnetOption& state, uint8_t verb, uint8_t option, std::string& out) {
  if (state != OptionRefused) Say(out, verb, option);
  state = OptionRefused;
}

// The answer to enable (DO, WILL) or disable (DONT, WONT) for an option we take: only a
// change of state is answered.
void Answer(TelnetOption& state, bool enable, uint8_t yes, uint8_t no, uint8_t option,
            std::string& out) {
  if (enable) {
    if (state == OptionNo) Say(out, yes, option);
    state = OptionYes;
    return;
  }
  if (state == OptionYes) Say(out, no, option);
  state = OptionNo;  // from WantYes: our offer was refused
}

// DO or DONT: about our side of the option.
void AnswerAboutUs(TelnetState& t, bool enable, uint8_t option, std::string& out) {
  if (enable && !WeOffer(option)) Refuse(t.Us[option], TelnetWont, option, out);
  else if (WeOffer(option)) Answer(t.Us[option], enable, TelnetWill, TelnetWont, option, out);
}

// WILL or WONT: about the caller's side of the option.
void AnswerAboutHim(TelnetState& t, bool enable, uint8_t option, std::string& out) {
  if (enable && !WeAccept(option)) Refuse(t.Him[option], TelnetDont, option, out);
  else if (WeAccept(option)) Answer(t.Him[option], enable, TelnetDo, TelnetDont, option, out);
}

void Negotiate(TelnetState& t, uint8_t option, std::string& out) {
  switch (t.Verb) {
    case TelnetDo: AnswerAboutUs(t, true, option, out); break;
    case TelnetDont: AnswerAboutUs(t, false, option, out); break;
    case TelnetWill: AnswerAboutHim(t, true, option, out); break;
    default: AnswerAboutHim(t, false, option, out); break;
  }
}

// Enter arrives as CR LF or CR NUL from most clients: the door wants the CR alone.
bool KeepData(TelnetState& t, uint8_t byte) {
  bool follows = t.LastCr && ((t.CrLfIsEnter && byte == '\n') || byte == 0);
  t.LastCr = byte == '\r';
  return !follows;
}

void AfterIac(TelnetState& t, uint8_t byte) {
  if (byte >= TelnetWill) {
    t.Verb = byte;
    t.Mode = Option;
  } else if (byte == TelnetSb) {
    t.Mode = Subnegotiation;
  } else {
    t.Mode = Data;  // NOP, GA, AYT, break and the rest: nothing for the door
  }
}

}  // namespace

void TelnetStart(TelnetState& t, std::string& out) {
  t = TelnetState{};
  for (uint8_t option : {TelnetEcho, TelnetSga, TelnetBinary}) {
    Say(out, TelnetWill, option);
    t.Us[option] = OptionWantYes;
  }
  Say(out, TelnetDo, TelnetBinary);
  t.Him[TelnetBinary] = OptionWantYes;
}

size_t TelnetDecode(TelnetState& t, const uint8_t* in, size_t n, uint8_t* out,
                    std::string& toCaller) {
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t byte = in[i];
    switch (t.Mode) {
      case Data:
        if (byte == TelnetIac) t.Mode = Command;
        else if (KeepData(t, byte)) out[kept++] = byte;
        break;
      case Command:
        if (byte == TelnetIac) {  // an escaped 0xFF is data
          t.Mode = Data;
          if (KeepData(t, byte)) out[kept++] = byte;
        } else {
          AfterIac(t, byte);
        }
        break;
      case Option:
        Negotiate(t, byte, toCaller);
        t.Mode = Data;
        break;
      case Subnegotiation:
        if (byte == TelnetIac) t.Mode = SubnegotiationIac;
        break;
      default:  // IAC inside a subnegotiation: SE ends it, IAC IAC is its data
        t.Mode = byte == TelnetSe ? Data : Subnegotiation;
        break;
    }
  }
  return kept;
}

void TelnetEncode(const TelnetState& t, uint8_t byte, std::string& out) {
  out += static_cast<char>(byte);
  if (byte == TelnetIac) out += static_cast<char>(TelnetIac);
  // Without binary transmission a CR must be followed by NUL or LF; NUL is always right.
  else if (byte == '\r' && t.Us[TelnetBinary] != OptionYes) out += '\0';
}
