// Small text tools of the solver: a tokenizer that splits at delimiter
// characters or white space (optionally only a bounded number of times),
// character replacement, a bounded C-string duplicate, and standard streams
// over C streams handed in by callers.
#pragma once

#include <cstddef>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include <ext/stdio_filebuf.h>

namespace zolv {

namespace str {

class TokenizerBase;

// (implementation, position); the end position is npos.
class TokenIterator {
 public:
  TokenIterator(TokenizerBase* impl, std::size_t pos) : d_impl(impl), d_pos(pos) {}
  const std::string& operator*() const;
  TokenIterator& operator++();
  bool operator==(const TokenIterator& o) const { return d_impl == o.d_impl && d_pos == o.d_pos; }
  bool operator!=(const TokenIterator& o) const { return !(*this == o); }

 private:
  TokenizerBase* d_impl;
  std::size_t d_pos;
};

class TokenizerBase {
 public:
  virtual ~TokenizerBase() = default;
  virtual TokenIterator begin() = 0;
  virtual TokenIterator end() = 0;
  // The next position; unless it is npos, the token after it is computed.
  virtual std::size_t next_pos() = 0;
  virtual const std::string& cur_token() const = 0;
};

// Every separator ends a token: adjacent separators give empty tokens, a
// separator at the end an empty last token, and the empty text one empty
// token. Nothing is trimmed. The text is not copied and must outlive the
// tokenizer.
class Tokenizer {
 public:
  struct IsDelim {
    IsDelim(const char* d) : delims(d) {}
    IsDelim(std::string d) : delims(std::move(d)) {}
    bool operator()(char c) const { return delims.find(c) != std::string::npos; }
    std::string delims;
  };
  struct IsSpace {
    bool operator()(char c) const;
  };

  template <class P>
  class TokenizerImpl : public TokenizerBase {
   public:
    TokenizerImpl(const std::string* text, P pred, std::size_t max_splits)
        : d_text(text), d_pred(std::move(pred)), d_max_splits(max_splits)
    {
    }
    TokenIterator begin() override
    {
      d_next = 0;
      d_splits = 0;
      advance();
      return TokenIterator(this, 0);
    }
    TokenIterator end() override { return TokenIterator(this, std::string::npos); }
    std::size_t next_pos() override
    {
      std::size_t p = d_next;
      if (p != std::string::npos) advance();
      return p;
    }
    const std::string& cur_token() const override { return d_token; }

   private:
    void advance()
    {
      std::size_t start = d_next;
      const std::string& t = *d_text;
      if (d_max_splits != 0 && d_splits >= d_max_splits) {
        d_token = start < t.size() ? t.substr(start) : std::string();
        d_next = std::string::npos;
        return;
      }
      if (start >= t.size()) {
        d_token.clear();
        d_next = std::string::npos;
        return;
      }
      for (std::size_t i = start; i < t.size(); ++i)
        if (d_pred(t[i])) {
          d_token.assign(t, start, i - start);
          d_next = i + 1;
          ++d_splits;
          return;
        }
      d_token = t.substr(start);
      d_next = std::string::npos;
    }

    const std::string* d_text;
    P d_pred;
    std::size_t d_max_splits;
    std::size_t d_splits = 0;
    std::string d_token;
    std::size_t d_next = 0;
  };

  // Splits at any character of delims; max_splits 0 means no limit.
  Tokenizer(const std::string& text, IsDelim delims, std::size_t max_splits = 0)
      : d_impl(new TokenizerImpl<IsDelim>(&text, std::move(delims), max_splits))
  {
  }
  // Splits at white space.
  Tokenizer(const std::string& text, IsSpace sp, std::size_t max_splits = 0)
      : d_impl(new TokenizerImpl<IsSpace>(&text, sp, max_splits))
  {
  }

  TokenIterator begin() { return d_impl->begin(); }
  TokenIterator end() { return d_impl->end(); }

 private:
  std::unique_ptr<TokenizerBase> d_impl;
};

inline const std::string& TokenIterator::operator*() const { return d_impl->cur_token(); }
inline TokenIterator& TokenIterator::operator++()
{
  d_pos = d_impl->next_pos();
  return *this;
}

// s with every c replaced by the text with.
std::string replace(char c, const char* with, const std::string& s);

// A malloc'ed copy of the first n characters of s (all of s when n is 0),
// zero-padded past an earlier terminator; std::bad_alloc on exhaustion. The
// caller frees it.
char* cstrdup(const char* s, unsigned long n = 0);

}  // namespace str

// The file buffer of the C-stream streams; is_terminal recognises it.
typedef __gnu_cxx::stdio_filebuf<char> cfile_buf;

// Input and output streams over a caller's open C stream, 8192-byte buffer.
// Destruction writes pending output but leaves the C stream open.
class file_istream : public std::istream {
 public:
  explicit file_istream(std::FILE* f);
  ~file_istream() override;

 private:
  cfile_buf d_buf;
};

class file_ostream : public std::ostream {
 public:
  explicit file_ostream(std::FILE* f);
  ~file_ostream() override;

 private:
  cfile_buf d_buf;
};

}  // namespace zolv
