#pragma once

#include <QStringList>
#include <memory>
#include <vector>

namespace cmdedit {

// The limits of one value argument, from its Begin populate until it is applied to its editor.
class TvnCommandParameter {
  public:
    virtual ~TvnCommandParameter() = default;
};

class TvnIntegerCommandParameter final : public TvnCommandParameter {
  public:
    int Min = 0;
    int Max = 0;
    int Increment = 1;
};

class TvnFloatCommandParameter final : public TvnCommandParameter {
  public:
    double Min = 0;
    double Max = 0;
    double Increment = 0.5;
    int Decimals = 1;
};

class TvnTextCommandParameter final : public TvnCommandParameter {
  public:
    int MaxLen = 0;  // characters
    int Width = 0;   // pixels: MaxLen × the font height × 2 ÷ 3
};

class TvnListCommandParameter final : public TvnCommandParameter {
  public:
    QStringList Values;
};

class TvnStaticCommandParameter final : public TvnCommandParameter {};

// Owns its parameters: adding hands one over, clearing frees them.
class TvnCommandParameterList {
  public:
    void Add(std::unique_ptr<TvnCommandParameter> parameter) {
        m_items.push_back(std::move(parameter));
    }

    void Clear() { m_items.clear(); }

    int Count() const { return static_cast<int>(m_items.size()); }

    TvnCommandParameter& Item(int index) const {
        return *m_items.at(static_cast<std::size_t>(index));
    }

  private:
    std::vector<std::unique_ptr<TvnCommandParameter>> m_items;
};

// The parameter list of the argument being populated.
class TvnCommand {
  public:
    TvnCommandParameterList& Parameters() { return m_parameters; }

  private:
    TvnCommandParameterList m_parameters;
};

}  // namespace cmdedit
