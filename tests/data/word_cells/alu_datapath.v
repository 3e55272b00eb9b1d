// A word-level datapath for benchmarking: an ALU with an operation select, a
// multiply-accumulate and registers with and without reset and enable.
module alu_datapath (
    input clk,
    input rst,
    input en,
    input [3:0] op,
    input [31:0] a,
    input [31:0] b,
    input [4:0] sh,
    output reg [31:0] y,
    output reg [63:0] acc,
    output reg [7:0] count,
    output zero,
    output lt
);
  reg [31:0] r;
  always @* begin
    case (op)
      4'd0: r = a + b;
      4'd1: r = a - b;
      4'd2: r = a & b;
      4'd3: r = a | b;
      4'd4: r = a ^ b;
      4'd5: r = a << sh;
      4'd6: r = a >> sh;
      4'd7: r = {31'b0, $signed(a) < $signed(b)};
      4'd8: r = a * b;
      4'd9: r = ~a;
      4'd10: r = a == b ? 32'd1 : 32'd0;
      4'd11: r = -a;
      default: r = a;
    endcase
  end
  always @(posedge clk or posedge rst)
    if (rst) y <= 32'h0000_0000;
    else if (en) y <= r;
  always @(posedge clk) acc <= acc + a[15:0] * b[15:0];
  always @(posedge clk or posedge rst)
    if (rst) count <= 8'hff;
    else if (en && op != 4'd15) count <= count + 8'd1;
  assign zero = y == 32'd0;
  assign lt = a < b;
endmodule
