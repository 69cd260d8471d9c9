// Parse records: small values in which the command handlers collect the
// pieces of a statement while they read its tokens. Text fields start as the
// placeholder "~" until a handler sets them. Setters store copies and getters
// return copies, so no caller ever holds a reference into a record.
#pragma once

#include <string>
#include <utility>

// The relation a statement addresses.
class PRelation {
  public:
    PRelation() = default;
    explicit PRelation(std::string name) : name(std::move(name)) {}
    void setPRelation(std::string newName) { name = std::move(newName); }
    std::string getName() const { return name; }

  private:
    std::string name = "~";
};

// A column definition (CREATE TABLE) or a column named in an assignment (UPDATE).
class PAttribute {
  public:
    void setPAttributeName(std::string newName) { name = std::move(newName); }
    void setPAttributeType(std::string newType) { type = std::move(newType); }
    void setPAttributeKey() { key = true; }
    void setPAttributeSize(int newSize) { size = newSize; }
    std::string getPAttribute() const { return name; }
    std::string getPAttributeType() const { return type; }
    bool getPAttributeKey() const { return key; }
    int getPAttributeSize() const { return size; }

  private:
    std::string name = "~";
    std::string type = "~";
    bool key = false;
    int size = 0;
};

// One side of a comparison, as written.
class POperand {
  public:
    void setPOperand(std::string text) { operand = std::move(text); }
    std::string getPOperand() const { return operand; }

  private:
    std::string operand = "~";
};

// A comparison operator, as written.
class POp {
  public:
    void setPOp(std::string text) { op = std::move(text); }
    std::string getPOp() const { return op; }

  private:
    std::string op = "~";
};

// One comparison of a WHERE clause: operator, left operand, right operand.
class PComparison {
  public:
    void setPComparison(std::string left, std::string newOp, std::string right) {
        leftOperand.setPOperand(std::move(left));
        op.setPOp(std::move(newOp));
        rightOperand.setPOperand(std::move(right));
    }

  private:
    POp op;
    POperand leftOperand;
    POperand rightOperand;
};
